#pragma once

#include <QObject>
#include "commons/DownloadID.h"
#include "views/LogMessage.h"

namespace zel::cloud::client {
class IEasyPAL;
class DownloadScheduler;
class InstallerManagerWithProductsScan;
class ProductDownloadsModel;
class ProductInstallationsModel;
class OwnedProductsModel;
class DiskSpaceChecker;
class InstalledProductsModel;
class RelevantProductsModel;
}

namespace zel::cloud::client {

// Downloads and installs full products and updates.
class DeploymentOrchestrator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    // Deploys the product of one download record. Lives on the worker thread: callers on other
    // threads queue the call.
    virtual void deploy(zel::commons::DownloadID id) = 0;

signals:
    void logStateChanged(const zel::cloud::client::LogMessage& message);
};

} // namespace zel::cloud::client
