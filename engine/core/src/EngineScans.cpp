/*
 * Starts the scans that fill the engine's product data, and the resource scan that works on their
 * result. The starters for product infos, products and complete scans differ only in the kind,
 * path, target and follow-up flag they hand to startScan, which takes productLock exclusively,
 * builds a ProductScan and gives it to startOperation. Once the scan has started, the lock belongs
 * to it and not to the call. startResourceScan takes no productLock; it copies the installed
 * products and goes straight to the OperationManager. Product infos must be loaded before a
 * product scan, and products scanned before a resource scan.
 */
#include "engine/Engine.h"
#include "engine/ProductResourceScan.h"
#include "engine/ProductScan.h"

#include <productdb/products/ProductDB.h>

namespace ZEL::PX3 {

using ZEL::PA::eError;

// Writes id only if the scan really started; on every earlier return the caller's value stays as
// it was.
eError Engine::startScan(const char* name, ZEL::PA::ClientBase* client, std::uint32_t& id, std::int32_t kind,
    const std::string& path, std::variant<ZEL::PA::SNPID, zel::commons::UPID> target,
    bool resourceScanAfter, bool wait)
{
    log(name, 4);
    if (!m_initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    // Only this kind depends on infos loaded earlier; loading infos and the complete scan pass
    // without them.
    if (kind == ProductScan::ProductScanKind && !productInfosLoaded)
        return ZEL::PA::ERROR_INVALID_REQUEST;
    // The lock answers before the one-scan-per-kind rule.
    if (!productLock.lockExclusive(false))
        return ZEL::PA::ERROR_ENGINE_BUSY;
    std::unique_ptr<Operation> scan;
    try {
        scan = std::make_unique<ProductScan>(*this, kind, m_productInfoDB, m_productDB, m_productDBMutex, path,
            std::string(), std::move(target), resourceScanAfter);
    } catch (const std::bad_alloc&) {
        // No scan exists yet that could send a finish message, so the lock has to be given back
        // here.
        productLock.unlockExclusive();
        return ZEL::PA::ERROR_UNKNOWN;
    }
    std::uint32_t started = 0;
    // Read before the move below, which leaves scan empty.
    const std::uint32_t scanId = scan->id();
    const eError result = startOperation(client, std::move(scan), started, wait);
    // A scan that never started sends no finish message, which is what frees the lock; left taken,
    // every product query would answer 11 for the rest of the run.
    if (result != ZEL::PA::ERROR_NO_ERROR && started != scanId)
        productLock.unlockExclusive();
    // A scan that started and then ended with an error still reports its id, next to the error in
    // result.
    if (started == scanId)
        id = started;
    return result;
}

eError Engine::startLoadProductInfos(ZEL::PA::ClientBase* client, std::uint32_t& id, bool wait)
{
    return startScan("Engine::startLoadProductInfos", client, id, ProductScan::ProductInfoScan, std::string(),
        ZEL::PA::SNPID(), false, wait);
}

eError Engine::startLoadProductInfos(ZEL::PA::ClientBase* client, std::uint32_t& id, const std::string& path, bool wait)
{
    return startScan("Engine::startLoadProductInfos", client, id, ProductScan::ProductInfoScan, path, ZEL::PA::SNPID(),
        false, wait);
}

eError Engine::startProductScan(ZEL::PA::ClientBase* client, std::uint32_t& id, ZEL::PA::SNPID number,
    ZEL::PA::eAfterProductScan afterScan, bool wait)
{
    // The number selects the SNPID alternative of the target variant; the overload below selects
    // the UPID one.
    return startScan("Engine::startProductScan", client, id, ProductScan::ProductScanKind, std::string(), number,
        afterScan == ZEL::PA::AfterScanResourceScan, wait);
}

eError Engine::startProductScan(ZEL::PA::ClientBase* client, std::uint32_t& id, const zel::commons::UPID& upid,
    ZEL::PA::eAfterProductScan afterScan, bool wait)
{
    return startScan("Engine::startProductScan", client, id, ProductScan::ProductScanKind, std::string(), upid,
        afterScan == ZEL::PA::AfterScanResourceScan, wait);
}

eError Engine::startCompleteScan(ZEL::PA::ClientBase* client, std::uint32_t& id, bool wait)
{
    return startScan("Engine::startCompleteScan", client, id, ProductScan::CompleteScan, std::string(),
        ZEL::PA::SNPID(), true, wait);
}

eError Engine::startResourceScan(std::uint32_t& id)
{
    log("Engine::startResourceScan", 4);
    if (!m_initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    if (!productsScanned)
        return ZEL::PA::ERROR_INVALID_REQUEST;
    // Copies, not the products: a scan started later destroys them while this one still runs.
    std::vector<ResourceScanProduct> products;
    {
        // Held for the copying alone and released before the operation starts. Without a product
        // database the list is empty and the scan is still started.
        std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
        std::vector<Product*> installed;
        if (m_productDB)
            m_productDB->getInstalledProducts(installed);
        products.reserve(installed.size());
        for (const Product* product : installed)
            products.push_back(ResourceScanProduct::of(*product));
    }
    const ProductResourceScanDef definition(std::move(products), m_engineDB, m_resourceManager, *this);
    // Translates the manager's result codes into engine errors; 3 and 4 become the same one, so a
    // caller cannot tell them apart.
    switch (OperationManager::instance().startOperation(this, definition, id)) {
    case 0: return ZEL::PA::ERROR_NO_ERROR;
    case 2: return ZEL::PA::ERROR_INVALID_ARGUMENT;
    case 3:
    case 4: return ZEL::PA::ERROR_INVALID_REQUEST;
    case 5: return ZEL::PA::ERROR_OPERATION_RUNNING;
    case 6: return ZEL::PA::ERROR_OPERATION_TIMEOUT;
    default: return ZEL::PA::ERROR_UNKNOWN;
    }
}

} // namespace ZEL::PX3
