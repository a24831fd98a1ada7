#pragma once

#include "DownloadListsBuilder.h"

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

// Rebuilds the three product lists whenever one of the models they show changes: the rows are made
// on this object's thread (the worker) and each list gets its rows by a queued call, so the lists
// apply them on the GUI thread. Changes that come together make one rebuild.
class SyncDownloadsConnector : public QObject {
    Q_OBJECT
public:
    SyncDownloadsConnector(IEasyPAL& easyPal, ProductDownloadsModel& downloads, ProductInstallationsModel& installations,
        DownloadListModel& updates, DownloadListModel& fullProducts, DownloadListModel& installedProducts,
        DeployableProductsAvailableCheck& deployable, OwnedProductsModel& owned, InstalledProductsModel& installed,
        ProductsModel& products, RelevantProductsModel& relevant);

public slots:
    // Rebuilds at once.
    void rebuild();
    // Rebuilds without the rows kept only for their success: a refresh or a new sign-in shows the
    // lists as they are now.
    void forgetFinishedRows();

private:
    void schedule();

    ProductDownloadsModel& m_downloads;
    ProductInstallationsModel& m_installations;
    DownloadListModel* m_lists[3];
    DeployableProductsAvailableCheck& m_deployable;
    OwnedProductsModel& m_owned;
    InstalledProductsModel& m_installed;
    ProductsModel& m_products;
    bool m_scheduled = false;
    DownloadListsBuilder m_builder;
};

} // namespace zel::cloud::client
