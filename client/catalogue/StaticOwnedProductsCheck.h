#pragma once

#include "OwnedProductsCheck.h"

namespace zel::cloud::client {

// Products treated as owned because the configuration names them; it never refreshes.
class StaticOwnedProductsCheck : public OwnedProductsCheck {
    Q_OBJECT
public:
    using OwnedProductsCheck::OwnedProductsCheck;
    bool isRefreshing() const override { return false; }
    OwnedUpids products() const { return m_products; }

public slots:
    void setProducts(const zel::cloud::client::OwnedUpids& products)
    {
        if (m_products == products)
            return;
        m_products = products;
        emit ownedProductsFound(products);
        emit finished(Success);
    }

private:
    OwnedUpids m_products;
};

} // namespace zel::cloud::client
