#pragma once

#include <engine/ProgressData.h>
#include <engine/SNPID.h>

#include <commons/UPID.h>

#include <functional>
#include <memory>
#include <string>

namespace ZEL::PX3 {

class ProductInfoDB;
class EngineDB;

// The smallest working product database: it knows no installed product yet, so every scan of it
// succeeds and finds nothing. The product database proper replaces this one.
class ProductDB {
public:
    // The name of the product being scanned and a new progress record, or none.
    using Progress = std::function<void(const std::string& text, tProgressData* progress)>;

    ProductDB(std::shared_ptr<ProductInfoDB> productInfoDB, std::shared_ptr<EngineDB> engineDB)
        : m_productInfoDB(std::move(productInfoDB)), m_engineDB(std::move(engineDB))
    {
    }

    void clear() {}
    void setRegistryBase(const std::string& base) { m_registryBase = base; }
    const std::string& registryBase() const { return m_registryBase; }
    void scanInstalledProducts(const Progress&) {}
    bool scanSingleProduct(const zel::commons::UPID&) { return false; }
    bool scanSingleProduct(ZEL::PA::SNPID) { return false; }

private:
    std::shared_ptr<ProductInfoDB> m_productInfoDB;
    std::shared_ptr<EngineDB> m_engineDB;
    std::string m_registryBase;
};

} // namespace ZEL::PX3
