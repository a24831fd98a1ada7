#pragma once

#include <QObject>

namespace zel::cloud::client {
class VelmoApi;
class IEasyPAL;
class InstalledProductsScan;
class ProductDownloadsModel;
class PALDownloadCheck;
class OwnedProductsCheck;
class OwnedProductsModel;
class VolumeMonitor;
class LogModel;
class GlobalRefresh;
class LogInModel;
class RpcRequestHandler;
class RelevantProductsModel;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class AvailableDownloadsConnector : public QObject {
    Q_OBJECT
public:
    AvailableDownloadsConnector(VelmoApi&, IEasyPAL&, InstalledProductsScan&, ProductDownloadsModel&, PALDownloadCheck&, PALDownloadCheck&, PALDownloadCheck&, PALDownloadCheck&, OwnedProductsCheck&, OwnedProductsModel&, VolumeMonitor&, LogModel&, GlobalRefresh&, LogInModel&, RpcRequestHandler&, RelevantProductsModel&) {}

signals:
    // The installed products are known: install media may be looked at now.
    void startVolumeMonitor();
};

} // namespace zel::cloud::client
