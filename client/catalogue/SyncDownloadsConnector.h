#pragma once

#include <QObject>

namespace zel::cloud::client {
class IEasyPAL;
class ProductDownloadsModel;
class ProductInstallationsModel;
class DownloadListModel;
class DeployableProductsAvailableCheck;
class OwnedProductsModel;
class InstalledProductsModel;
class ProductsModel;
class RelevantProductsModel;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class SyncDownloadsConnector : public QObject {
    Q_OBJECT
public:
    SyncDownloadsConnector(IEasyPAL&, ProductDownloadsModel&, ProductInstallationsModel&, DownloadListModel&, DownloadListModel&, DownloadListModel&, DeployableProductsAvailableCheck&, OwnedProductsModel&, InstalledProductsModel&, ProductsModel&, RelevantProductsModel&) {}
};

} // namespace zel::cloud::client
