/*
 * Builds the product list from the engine's answers and serves it, with the service's resources,
 * as copies taken under a read-write lock. Both writers end in productsChanged, emitted after the
 * lock is released so that a directly connected receiver can call the getters without deadlock.
 */
#include "ProductsModel.h"

#include "IEasyPAL.h"

#include <algorithm>

namespace zel::cloud::client {

ProductsModel::ProductsModel(IEasyPAL& easyPal)
    : m_easyPal(easyPal) {}

ProductsList ProductsModel::products() const
{
    QReadLocker lock(&m_lock);
    return m_products;
}

ProductResourceMap ProductsModel::resources() const
{
    QReadLocker lock(&m_lock);
    return m_resources;
}

QUrl ProductsModel::serviceUrl() const
{
    QReadLocker lock(&m_lock);
    return m_serviceUrl;
}

void ProductsModel::setResources(const ProductResourceMap& resources, const QUrl& serviceUrl)
{
    ProductsList products;
    {
        QWriteLocker lock(&m_lock);
        m_resources = resources;
        m_serviceUrl = serviceUrl;
        // Copied under the same lock, so the signal can carry the current list after the unlock;
        // the list itself has not changed, but receivers also learn of new resources this way.
        products = m_products;
    }
    emit productsChanged(products);
}

void ProductsModel::refresh()
{
    std::vector<commons::UPID> known;
    m_easyPal.getRelevantProducts(known);
    if (m_knownProducts) {
        const std::vector<commons::UPID> more = m_knownProducts();
        known.insert(known.end(), more.begin(), more.end());
    }
    // The list is built aside without the lock, so readers keep getting the previous one while the
    // engine is asked.
    ProductsList products;
    for (const commons::UPID& upid : known) {
        // The combined identifiers may repeat; the first occurrence keeps its place in the order.
        if (std::any_of(products.begin(), products.end(), [&](const ProductsListEntry& p) { return p.upid == upid; }))
            continue;
        PALProductInfo info;
        // A product the engine cannot describe is left out, and the rest go on.
        if (m_easyPal.getProductInfo(upid, info) != ZEL::PA::ERROR_NO_ERROR)
            continue;
        ProductsListEntry entry;
        entry.upid = upid;
        entry.name = QString::fromStdString(info.displayName);
        entry.company = QString::fromStdString(info.company);
        entry.vendor = QString::fromStdString(info.vendor);
        entry.website = QString::fromStdString(info.website);
        entry.playerName = QString::fromStdString(info.playerName);
        entry.isOem = m_easyPal.isOemProduct(info.vendor, info.company);
        if (m_easyPal.getProductType(upid, entry.type) != ZEL::PA::ERROR_NO_ERROR)
            entry.type = 0;
        if (m_easyPal.isBundle(upid, entry.isBundle) == ZEL::PA::ERROR_NO_ERROR && entry.isBundle)
            m_easyPal.expandBundle(upid, entry.bundleMembers);
        products.append(entry);
    }
    {
        QWriteLocker lock(&m_lock);
        m_products = products;
    }
    emit productsChanged(products);
}

} // namespace zel::cloud::client
