/*
 * Routes the finished signals of three download checks and of the installed-products scan to the
 * same refresh, so each one causes a full reread of the engine's products. Arriving resources take
 * a separate path into the model.
 */
#include "ProductsModelConnector.h"

#include "InstalledProductsScan.h"
#include "PALDownloadCheck.h"
#include "ProductResourcesRetrieval.h"
#include "ProductsModel.h"

namespace zel::cloud::client {

ProductsModelConnector::ProductsModelConnector(ProductsModel& products, PALDownloadCheck& updates,
    PALDownloadCheck& fullProducts, PALDownloadCheck& players, DownloadListModel&, DownloadListModel&, DownloadListModel&,
    ProductResourcesRetrieval& resources, InstalledProductsScan& scan)
{
    for (PALDownloadCheck* check : {&updates, &fullProducts, &players})
        connect(check, &PALDownloadCheck::finished, &products, &ProductsModel::refresh);
    connect(&scan, &InstalledProductsScan::finished, &products, &ProductsModel::refresh);
    ProductsModel* model = &products;
    ProductResourcesRetrieval* source = &resources;
    // The service address is read when the resources arrive, not at connection time, and both are
    // stored in one call so that paths and base address belong together.
    connect(&resources, &ProductResourcesRetrieval::resourcesRetrieved, &products,
        [model, source](const ProductResourceMap& map) { model->setResources(map, source->serviceUrl()); });
}

} // namespace zel::cloud::client
