#pragma once

#include <QObject>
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

signals:
    void logStateChanged(const zel::cloud::client::LogMessage& message);
};

} // namespace zel::cloud::client
