#pragma once

#include "engine/EngineApi.h"
#include "engine/Operation.h"

#include <engine/ProgressData.h>

#include <commons/UPID.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

namespace ZEL::PX3 {

class ProductInfoDB;
class ProductDB;

// The product-info load (kind 1), the product scan (kind 2) and both in turn (kind 3), on a
// thread of its own.
class ProductScan : public Operation {
public:
    enum Kind : std::int32_t {
        ProductInfoScan = 1,
        ProductScanKind = 2,
        CompleteScan = 3
    };
    // A product number (0: every installed product) or one UPID.
    using Target = std::variant<ZEL::PA::SNPID, zel::commons::UPID>;

    ProductScan(EngineBase& engine, std::int32_t kind, std::shared_ptr<ProductInfoDB> productInfoDB,
        std::shared_ptr<ProductDB> productDB, std::recursive_mutex& productDBMutex, std::string path,
        std::string registryBase, Target target, bool resourceScanAfter);
    // Joins the scan thread; never called on it (the engine destroys a scan at the next finish).
    ~ProductScan() override;

    ZEL::PA::eError startImpl() override;

    bool resourceScanAfter() const { return m_resourceScanAfter; }
    const Target& target() const { return m_target; }

    // The product database's progress callback: one message 1 per product.
    void reportProgress(const std::string& text, tProgressData* progress);

private:
    void run();
    void loadProductInfos();
    void scanProducts();

    std::shared_ptr<ProductInfoDB> m_productInfoDB;
    std::shared_ptr<ProductDB> m_productDB;
    std::recursive_mutex& m_productDBMutex;
    std::string m_path;
    std::string m_registryBase;
    Target m_target;
    bool m_resourceScanAfter;
    std::thread m_thread;
};

} // namespace ZEL::PX3
