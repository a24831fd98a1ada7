#pragma once

#include <QObject>
#include <QMap>
#include <QString>
#include "AccountCreationData.h"

namespace zel::cloud::client {
class Configuration;
}

namespace zel::cloud::client {

// The service facade: each request runs off the GUI thread and its result comes back as a signal.
class VelmoApi : public QObject {
    Q_OBJECT
public:
    // The outcome of one request.
    struct Result {};
    // The outcome of one download request.
    struct DownloadResult {};
    // Toggle key to value text, for the client's own product.
    using FeatureToggles = QMap<QString, QString>;

    using QObject::QObject;
    virtual void cancelAllTasks() = 0;

public slots:
    virtual void createAccount(const AccountCreationData&) = 0;

signals:
    void featureTogglesRetrievalResult(const VelmoApi::FeatureToggles& remoteFeatureToggles);
    void createAccountResult(const VelmoApi::Result& result);
};

} // namespace zel::cloud::client
