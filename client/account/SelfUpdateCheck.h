#pragma once

#include <QObject>
#include "commons/UPID.h"
#include "commons/VersionNumber.h"

namespace zel::cloud::client {
class VelmoApi;
}

namespace zel::cloud::client {

// Asks the service whether a newer client exists.
class SelfUpdateCheck : public QObject {
    Q_OBJECT
public:
    enum Status { Idle = 0, Checking = 1, UpdateFound = 2, UpToDate = 3, Failed = 4 };
    Q_ENUM(Status)
    // The information record of an update found.
    struct Update {};

    using QObject::QObject;

public slots:
    virtual zel::cloud::client::SelfUpdateCheck::Status status() const = 0;
    virtual void start() = 0;

signals:
    void started();
    void updateFound(const zel::cloud::client::SelfUpdateCheck::Update& update);
    void upToDate();
    void failed();
};

} // namespace zel::cloud::client
