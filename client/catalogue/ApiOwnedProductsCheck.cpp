/*
 * Asks the service for the account's products and passes on just their UPIDs. start() raises
 * m_refreshing, and the handlers drop any answer that finds it lowered, which is how reset()
 * discards one still under way.
 */
#include "ApiOwnedProductsCheck.h"

#include "VelmoApi.h"
#include "VelmoApiImpl.h"
#include "CatalogueLoggingCategories.h"

#include "sdk/OwnedProduct.h"

#include <QDebug>

namespace zel::cloud::client {

ApiOwnedProductsCheck::ApiOwnedProductsCheck(VelmoApi& api, IEasyPAL&)
    : m_api(api)
{
    connect(&api, &VelmoApi::ownedProductsRetrievalResult, this, &ApiOwnedProductsCheck::onResult);
    connect(&api, &VelmoApi::ownedProductsRetrievalFailure, this, &ApiOwnedProductsCheck::onFailure);
}

void ApiOwnedProductsCheck::start()
{
    if (m_refreshing)
        return;
    setRefreshing(true);
    qCDebug(logOwnedProductsCheck) << "Retrieving owned products";
    m_api.impl().startOwnedProductsRetrieval();
}

void ApiOwnedProductsCheck::reset()
{
    setRefreshing(false);
    // Sent even when nothing was being retrieved, so that receivers empty their list.
    emit ownedProductsFound({});
}

void ApiOwnedProductsCheck::onResult(const std::vector<sdk::OwnedProduct>& products)
{
    if (!m_refreshing)
        return;
    OwnedUpids found;
    for (const sdk::OwnedProduct& product : products)
        found.append(product.upid);
    qCDebug(logOwnedProductsCheck) << "Owned products retrieved:" << found.size();
    emit ownedProductsFound(found);
    emit finished(Success);
    // Lowered last, so a start() called directly from a slot of the two signals above does
    // nothing.
    setRefreshing(false);
}

void ApiOwnedProductsCheck::onFailure()
{
    if (!m_refreshing)
        return;
    qCWarning(logOwnedProductsCheck) << "Retrieving owned products failed";
    // No list is sent here, so a failure is not mistaken for an account without products.
    emit finished(Failure);
    setRefreshing(false);
}

void ApiOwnedProductsCheck::setRefreshing(bool refreshing)
{
    if (m_refreshing != refreshing)
        emit refreshingChanged(m_refreshing = refreshing);
}

} // namespace zel::cloud::client
