/*
 * Turns the changes of six models into fresh rows for the three product lists. Each change signal
 * leads to schedule(), which queues at most one rebuild(); that gathers the models' present state,
 * lets the builder make the rows and sends them on to the lists and to the deployable check.
 */
#include "SyncDownloadsConnector.h"

#include "DeployableProductsAvailableCheck.h"
#include "DownloadListModel.h"
#include "DownloadListsBuilder.h"
#include "InstalledProductsModel.h"
#include "OwnedProductsModel.h"
#include "ProductDownloadsModel.h"
#include "ProductInstallationsModel.h"
#include "ProductsModel.h"
#include "RelevantProductsModel.h"

#include <QMetaObject>

namespace zel::cloud::client {

SyncDownloadsConnector::SyncDownloadsConnector(IEasyPAL&, ProductDownloadsModel& downloads,
    ProductInstallationsModel& installations, DownloadListModel& updates, DownloadListModel& fullProducts,
    DownloadListModel& installedProducts, DeployableProductsAvailableCheck& deployable, OwnedProductsModel& owned,
    InstalledProductsModel& installed, ProductsModel& products, RelevantProductsModel& relevant)
    : m_downloads(downloads)
    , m_installations(installations)
    , m_lists{&updates, &fullProducts, &installedProducts}
    , m_deployable(deployable)
    , m_owned(owned)
    , m_installed(installed)
    , m_products(products)
{
    connect(&downloads, &ProductDownloadsModel::productDownloadsChanged, this, &SyncDownloadsConnector::schedule);
    connect(&installations, &ProductInstallationsModel::changed, this, &SyncDownloadsConnector::schedule);
    connect(&owned, &OwnedProductsModel::ownedProductsChanged, this, &SyncDownloadsConnector::schedule);
    connect(&installed, &InstalledProductsModel::productsChanged, this, &SyncDownloadsConnector::schedule);
    connect(&products, &ProductsModel::productsChanged, this, &SyncDownloadsConnector::schedule);
    connect(&relevant, &RelevantProductsModel::relevantProductsChanged, this, &SyncDownloadsConnector::schedule);
}

void SyncDownloadsConnector::schedule()
{
    if (m_scheduled)
        return;
    // Three changes in a row find the flag set after the first and so cause one rebuild, which
    // reads the models when it runs and sees all three.
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &SyncDownloadsConnector::rebuild, Qt::QueuedConnection);
}

void SyncDownloadsConnector::forgetFinishedRows()
{
    m_builder.forgetFinishedRows();
    schedule();
}

void SyncDownloadsConnector::rebuild()
{
    // Cleared before the models are read, so a change signalled from here on queues another
    // rebuild instead of being lost.
    m_scheduled = false;
    DownloadListsInput input;
    input.downloads = m_downloads.downloads();
    input.owned = m_owned.products();
    input.installed = m_installed.products();
    input.products = m_products.products();
    input.resources = m_products.resources();
    input.serviceUrl = m_products.serviceUrl();
    ProductInstallationsModel* installations = &m_installations;
    input.installation = [installations](const commons::UPID& upid) { return installations->installation(upid); };
    const DownloadLists lists = m_builder.build(input);
    // The order must match m_lists as the constructor fills it: updates, full products, installed
    // products.
    const QVector<DownloadListModel::Download>* rows[3] = {&lists.updates, &lists.fullProducts, &lists.installed};
    for (int i = 0; i < 3; ++i) {
        DownloadListModel* list = m_lists[i];
        // The rows are copied into the call because the local lists are gone by the time it runs.
        // The list is the context, so its thread applies them, and a call still pending when the
        // list is destroyed is dropped.
        QMetaObject::invokeMethod(
            list, [list, made = *rows[i]] { list->apply(made); }, Qt::QueuedConnection);
    }
    // Unlike the lists, the check is called directly on this thread.
    m_deployable.update(lists.deployableFullProducts, lists.deployableUpdates);
}

} // namespace zel::cloud::client
