#pragma once

#include "ProductResourcesRetrieval.h"

#include <QMutex>
#include <QUrl>

#include <vector>

namespace zel::cloud::sdk {
class ProductResource;
}

namespace zel::cloud::client {

// Asks the service for the resources of all products. Lives on the worker thread.
class AllProductResourcesRetrieval : public ProductResourcesRetrieval {
    Q_OBJECT
public:
    explicit AllProductResourcesRetrieval(VelmoApi& api);

    bool isRefreshing() const override { return m_refreshing; }
    // The last answer; readable from any thread.
    ProductResourceMap resources() const;
    QUrl serviceUrl() const override;

    void start() override;

private:
    void onResult(const std::map<commons::UPID, std::vector<sdk::ProductResource>>& resources);
    void onFailure();
    void setRefreshing(bool refreshing);

    VelmoApi& m_api;
    bool m_refreshing = false;
    mutable QMutex m_mutex;
    ProductResourceMap m_resources;
};

} // namespace zel::cloud::client
