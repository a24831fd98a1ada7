#pragma once

#include "DownloadListModel.h"
#include "InstalledProductsList.h"
#include "OwnedProductsModel.h"
#include "ProductDownloadList.h"
#include "ProductResourcesRetrieval.h"
#include "ProductsList.h"

#include <QSet>
#include <QUrl>

#include <functional>
#include <set>

namespace zel::cloud::client {

struct ProductInstallation;

// The rows of the three lists, built from the catalogue's models in one pass.
struct DownloadLists {
    QVector<DownloadListModel::Download> updates;
    QVector<DownloadListModel::Download> fullProducts;
    QVector<DownloadListModel::Download> installed;
    int deployableFullProducts = 0;
    int deployableUpdates = 0;
};

struct DownloadListsInput {
    ProductDownloadList downloads;
    OwnedProductList owned;
    InstalledProductsList installed;
    ProductsList products;
    ProductResourceMap resources;
    QUrl serviceUrl;
    std::function<ProductInstallation(const commons::UPID&)> installation;
};

// Full products: owned and not installed, with a full-product or player download (an install
// medium's first), or a content library without one; updates: installed products with an update;
// installed: every installed product, with its update or else its installer. Rows keep the order
// of the owned and the installed products. `succeeded` holds the rows whose installation succeeded
// during this run: they stay in their list.
DownloadLists buildDownloadLists(const DownloadListsInput& input, std::set<commons::DownloadID>& succeeded);

} // namespace zel::cloud::client
