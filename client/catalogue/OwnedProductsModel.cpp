/*
 * Guards one product list and its known flag with a read-write lock, so both change together and
 * readers get copies. Lookups walk the list. Unlike setting an empty list, clear() also drops the
 * flag.
 */
#include "OwnedProductsModel.h"

#include <algorithm>

namespace zel::cloud::client {

OwnedProductList OwnedProductsModel::products() const
{
    QReadLocker lock(&m_lock);
    return m_products;
}

bool OwnedProductsModel::owns(const commons::UPID& upid) const
{
    QReadLocker lock(&m_lock);
    return std::any_of(m_products.begin(), m_products.end(), [&](const OwnedProduct& p) { return p.upid == upid; });
}

ZEL::PA::SNPID OwnedProductsModel::snpid(const commons::UPID& upid) const
{
    QReadLocker lock(&m_lock);
    const auto found = std::find_if(m_products.begin(), m_products.end(), [&](const OwnedProduct& p) { return p.upid == upid; });
    return found == m_products.end() ? ZEL::PA::SNPID{} : found->snpid;
}

bool OwnedProductsModel::isKnown() const
{
    QReadLocker lock(&m_lock);
    return m_known;
}

void OwnedProductsModel::setProducts(const OwnedProductList& products)
{
    {
        QWriteLocker lock(&m_lock);
        m_products = products;
        m_known = true;
    }
    // Emitted after the inner block has released the lock: a directly connected slot that calls
    // products() would otherwise deadlock on it.
    emit ownedProductsChanged();
}

void OwnedProductsModel::clear()
{
    {
        QWriteLocker lock(&m_lock);
        m_products.clear();
        m_known = false;
    }
    emit ownedProductsChanged();
}

} // namespace zel::cloud::client
