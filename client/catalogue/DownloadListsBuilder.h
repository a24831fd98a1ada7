#pragma once

#include "DownloadListModel.h"
#include "InstalledProductsList.h"
#include "OwnedProductsModel.h"
#include "ProductDownload.h"
#include "ProductDownloadList.h"
#include "ProductInstallation.h"
#include "ProductResourcesRetrieval.h"
#include "ProductsList.h"

#include <QUrl>

#include <functional>
#include <map>
#include <vector>

namespace zel::cloud::client {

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
// installed: every installed product under its own name, with the installer it would be installed
// again from, following its update while that runs. Rows keep the order of the owned and the
// installed products. A full product's or update's row whose installation runs stays in its list
// once the product is listed installed or no longer offered, until the installation fails; once
// it succeeded, with its success, until forgetFinishedRows, and after that not even while its
// offer still stands.
//
// A rebuild follows every change of the catalogue, and usually one product changed: a row whose
// inputs are the ones it was made from is taken over, and a list without any changed row is
// handed out as the very same vector, so the list model can tell at once that nothing changed.
class DownloadListsBuilder {
public:
    DownloadLists build(const DownloadListsInput& input);
    // The rows kept only for their success leave with the next build (a refresh, a new sign-in).
    void forgetFinishedRows();

    // Everything a row is made from, copied: a row is made again only when one of these changed.
    struct RowInputs {
        commons::UPID upid;
        ProductDownload record;
        bool hasMediumUpdate = false;
        ProductDownload mediumUpdate; // the update that has to follow a medium's installer
        bool hasFollowed = false;
        ProductDownload followed; // the update an installed product's row follows while it runs
        int finishedStatus = -1; // a kept row's success, else -1
        bool hasProduct = false;
        ProductsListEntry product;
        bool hasInstalled = false;
        InstalledProduct installed;
        ProductInstallation installation;
        QString bundleName;
        QVector<ProductResource> resources;
    };

    // A row whose installation ran during this run, with its record as last offered and, once
    // it succeeded, the status it ended with.
    struct KeptRow {
        ProductDownload record;
        bool succeeded = false;
        int status = 0;
    };

private:
    struct Memory {
        QVector<DownloadListModel::Download> rows;
        std::vector<RowInputs> inputs;
        std::map<commons::UPID, KeptRow> kept;
        // The offers whose success was forgotten: they stay off the list while they stand.
        std::map<commons::UPID, commons::DownloadID> forgotten;
    };
    Memory m_lists[3];
    QUrl m_serviceUrl;
};

} // namespace zel::cloud::client
