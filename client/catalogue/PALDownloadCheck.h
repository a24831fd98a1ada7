#pragma once

#include <QObject>

namespace zel::cloud::client {
class IEasyPAL;
class VelmoApi;
}

namespace zel::cloud::client {

// Asks which downloads of one kind the engine and the service offer.
class PALDownloadCheck : public QObject {
    Q_OBJECT
public:
    enum Status {};
    Q_ENUM(Status)
    bool isRefreshing = false;

    using QObject::QObject;

public slots:
    virtual void refresh() = 0;

signals:
    void refreshingChanged(bool refreshing);
};

} // namespace zel::cloud::client
