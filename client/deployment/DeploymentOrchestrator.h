#pragma once

#include <QObject>
#include "commons/DownloadID.h"
#include "commons/UPID.h"
#include "LogMessage.h"

namespace zel::cloud::client {

// Downloads and installs full products and updates. Lives on the worker thread: callers on other
// threads queue the calls.
class DeploymentOrchestrator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    // Deploys the product of one download record.
    virtual void deploy(zel::commons::DownloadID id) = 0;
    // Every relevant product that is not installed.
    virtual void deployAllFromNotInstalled() {}
    // Every available update.
    virtual void deployAllFromAvailableUpdates() {}
    // The downloads of a running deployment.
    virtual void pause(zel::commons::UPID) {}
    virtual void cancel(zel::commons::UPID) {}

signals:
    void logStateChanged(const zel::cloud::client::LogMessage& message);
};

} // namespace zel::cloud::client
