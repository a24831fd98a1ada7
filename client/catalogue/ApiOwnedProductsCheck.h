#pragma once

#include "OwnedProductsCheck.h"

#include <vector>

namespace zel::cloud::sdk {
class OwnedProduct;
}

namespace zel::cloud::client {

// The products of the signed-in account, asked of the service. Lives on the worker thread.
class ApiOwnedProductsCheck : public OwnedProductsCheck {
    Q_OBJECT
public:
    ApiOwnedProductsCheck(VelmoApi& api, IEasyPAL& easyPal);

    bool isRefreshing() const override { return m_refreshing; }

public slots:
    // Asks the service; does nothing while an answer is awaited.
    void start() override;
    // Forgets the products (the user signed out); an answer still on its way is ignored.
    void reset() override;

private:
    void onResult(const std::vector<zel::cloud::sdk::OwnedProduct>& products);
    void onFailure();
    void setRefreshing(bool refreshing);

    VelmoApi& m_api;
    bool m_refreshing = false;
};

} // namespace zel::cloud::client
