#pragma once

#include <engine/ProgressData.h>
#include <engine/SNPID.h>

#include <commons/UPID.h>

#include <productdb/products/Product.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ZEL::PX3 {

class ProductInfoDB;
class EngineDB;

// The smallest working product database: a store of products by UPID that its scans do not fill
// yet, so every scan succeeds and finds nothing. The product database proper replaces this one.
class ProductDB {
public:
    // The name of the product being scanned and a new progress record, or none.
    using Progress = std::function<void(const std::string& text, tProgressData* progress)>;

    ProductDB(std::shared_ptr<ProductInfoDB> productInfoDB, std::shared_ptr<EngineDB> engineDB)
        : m_productInfoDB(std::move(productInfoDB)), m_engineDB(std::move(engineDB))
    {
    }

    void clear() { m_products.clear(); }
    // Takes the product; a null pointer does nothing, a second one of a UPID replaces the first.
    void insertProduct(Product* product)
    {
        if (product != nullptr && product->record != nullptr)
            m_products[product->record->UPID].reset(product);
    }
    // The stored product of the UPID, whatever its installation state; null when none.
    Product* findProduct(const zel::commons::UPID& upid) const
    {
        const auto found = m_products.find(upid);
        return found == m_products.end() ? nullptr : found->second.get();
    }
    void setRegistryBase(const std::string& base) { m_registryBase = base; }
    const std::string& registryBase() const { return m_registryBase; }
    void scanInstalledProducts(const Progress&) {}
    bool scanSingleProduct(const zel::commons::UPID&) { return false; }
    bool scanSingleProduct(ZEL::PA::SNPID) { return false; }

private:
    std::shared_ptr<ProductInfoDB> m_productInfoDB;
    std::shared_ptr<EngineDB> m_engineDB;
    std::string m_registryBase;
    std::map<zel::commons::UPID, std::unique_ptr<Product>> m_products;
};

} // namespace ZEL::PX3
