#pragma once

#include <QObject>

namespace zel::cloud::client {
class InstalledProductsScan;
class PALDownloadCheck;
class OwnedProductsCheck;
class ProductResourcesRetrieval;
class RelevantProductsModel;
}

namespace zel::cloud::client {

// Starts the scans and checks together and tells when all of them are done.
class GlobalRefresh : public QObject {
    Q_OBJECT
public:
    GlobalRefresh(InstalledProductsScan&, PALDownloadCheck&, PALDownloadCheck&, PALDownloadCheck&, PALDownloadCheck&, OwnedProductsCheck&, ProductResourcesRetrieval&, RelevantProductsModel&) {}
};

} // namespace zel::cloud::client
