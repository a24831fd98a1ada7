/*
 * Runs one retrieval at a time through VelmoApi and turns the answer into a map from UPID to
 * ProductResource lists. start() raises m_refreshing, and the result or failure handler lowers it
 * again; a signal that comes while it is down is dropped. The map is replaced as a whole under
 * m_mutex, and a failure leaves the last one in place.
 */
#include "AllProductResourcesRetrieval.h"

#include "VelmoApi.h"
#include "VelmoApiImpl.h"
#include "Configuration.h"
#include "AccountLoggingCategories.h"

#include "sdk/ProductResource.h"

#include <QDebug>
#include <QMutexLocker>

namespace zel::cloud::client {

AllProductResourcesRetrieval::AllProductResourcesRetrieval(VelmoApi& api)
    : m_api(api)
{
    connect(&api, &VelmoApi::allProductResourcesRetrievalResult, this, &AllProductResourcesRetrieval::onResult);
    connect(&api, &VelmoApi::allProductResourcesRetrievalFailure, this, &AllProductResourcesRetrieval::onFailure);
}

ProductResourceMap AllProductResourcesRetrieval::resources() const
{
    QMutexLocker lock(&m_mutex);
    return m_resources;
}

QUrl AllProductResourcesRetrieval::serviceUrl() const
{
    const Configuration* configuration = m_api.configuration();
    // Without a configuration the URL stays empty.
    if (configuration == nullptr)
        return {};
    QUrl url;
    url.setScheme(configuration->apiScheme());
    url.setHost(configuration->apiHostname());
    url.setPort(configuration->apiPort());
    url.setPath(QStringLiteral("/"));
    return url;
}

void AllProductResourcesRetrieval::start()
{
    if (m_refreshing)
        return;
    setRefreshing(true);
    m_api.impl().startAllProductResourcesRetrieval();
}

void AllProductResourcesRetrieval::onResult(const std::map<commons::UPID, std::vector<sdk::ProductResource>>& resources)
{
    if (!m_refreshing)
        return;
    ProductResourceMap made;
    for (const auto& [upid, list] : resources) {
        // The entry is made before the inner loop, so a product with an empty list is still in the
        // map.
        QVector<ProductResource>& into = made[upid];
        for (const sdk::ProductResource& resource : list)
            into.append(ProductResource::from(resource));
    }
    {
        // Released before the signal below, because a slot called directly may use resources(),
        // which takes the same mutex.
        QMutexLocker lock(&m_mutex);
        m_resources = made;
    }
    qCDebug(logProductResourcesProcessing) << "Product resources retrieved for" << int(made.size()) << "products";
    emit resourcesRetrieved(made);
    setRefreshing(false);
}

void AllProductResourcesRetrieval::onFailure()
{
    if (!m_refreshing)
        return;
    qCWarning(logProductResourcesProcessing) << "Retrieving the product resources failed";
    setRefreshing(false);
}

void AllProductResourcesRetrieval::setRefreshing(bool refreshing)
{
    // The member is assigned before the slots run, so they already read the new value from
    // isRefreshing().
    if (m_refreshing != refreshing)
        emit refreshingChanged(m_refreshing = refreshing);
}

} // namespace zel::cloud::client
