#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductsModel;
class PALDownloadCheck;
class DownloadListModel;
class ProductResourcesRetrieval;
class InstalledProductsScan;
}

namespace zel::cloud::client {

// Keeps the products model current: it reads the engine's products again after the full-product and
// player checks and the installed-products scan (they add products to the engine), and takes the
// service's resources of the products when they arrive. The lists follow through the sync connector.
class ProductsModelConnector : public QObject {
    Q_OBJECT
public:
    ProductsModelConnector(ProductsModel& products, PALDownloadCheck& updates, PALDownloadCheck& fullProducts,
        PALDownloadCheck& players, DownloadListModel& updatesList, DownloadListModel& fullProductsList,
        DownloadListModel& installedList, ProductResourcesRetrieval& resources, InstalledProductsScan& scan);
};

} // namespace zel::cloud::client
