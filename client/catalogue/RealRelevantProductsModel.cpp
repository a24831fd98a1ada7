/*
 * Sorts the offered downloads into two lists, one for products that are not installed and one for
 * updates of installed products. reset() builds both in local variables and swaps them in under
 * the write lock, while the getters hand out copies under the read lock.
 */
#include "RealRelevantProductsModel.h"

#include "InstalledProductsModel.h"
#include "ProductDownloadsModel.h"

#include <algorithm>

namespace zel::cloud::client {

RealRelevantProductsModel::RealRelevantProductsModel(
    ProductDownloadsModel& downloads, InstalledProductsModel& installed, ProductInstallationsModel&)
    : m_downloads(downloads)
    , m_installed(installed)
{
}

RelevantProductsModel::Entries RealRelevantProductsModel::notInstalled() const
{
    QReadLocker lock(&m_lock);
    return m_notInstalled;
}

RelevantProductsModel::Entries RealRelevantProductsModel::updatable() const
{
    QReadLocker lock(&m_lock);
    return m_updatable;
}

void RealRelevantProductsModel::reset()
{
    const InstalledProductsList installed = m_installed.products();
    // The returned pointer leads into the local installed list, so it is good only within this
    // reset().
    const auto installedEntry = [&](const commons::UPID& upid) {
        const auto found = std::find_if(installed.begin(), installed.end(), [&](const InstalledProduct& p) { return p.upid == upid; });
        return found == installed.end() ? nullptr : &*found;
    };
    const auto listed = [](const Entries& entries, const commons::UPID& upid) {
        return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.upid == upid; });
    };
    Entries notInstalled, updatable;
    for (const ProductDownload& download : m_downloads.downloads()) {
        const InstalledProduct* product = installedEntry(download.upid);
        if (download.type == ProductDownload::Update) {
            if (product && !listed(updatable, download.upid))
                updatable.append({download.upid, product->anyFolderBroken() ? 0 : 1, ProductDownload::Update});
        } else if ((download.type == ProductDownload::FullProduct || download.type == ProductDownload::PlayerEdition)
            && !product && !listed(notInstalled, download.upid)) {
            // Full products and player editions share this list, so when a product has both, the
            // one that comes first in the downloads wins.
            notInstalled.append({download.upid, 0, download.type});
        }
    }
    {
        QWriteLocker lock(&m_lock);
        m_notInstalled = notInstalled;
        m_updatable = updatable;
    }
    // Emitted after the write lock is released, because a directly connected slot that calls a
    // getter would otherwise block on it.
    emit relevantProductsChanged();
}

} // namespace zel::cloud::client
