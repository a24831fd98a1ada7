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

// Connects the signals of the objects it is built from; it owns nothing.
class ProductsModelConnector : public QObject {
    Q_OBJECT
public:
    ProductsModelConnector(ProductsModel&, PALDownloadCheck&, PALDownloadCheck&, PALDownloadCheck&, DownloadListModel&, DownloadListModel&, DownloadListModel&, ProductResourcesRetrieval&, InstalledProductsScan&) {}
};

} // namespace zel::cloud::client
