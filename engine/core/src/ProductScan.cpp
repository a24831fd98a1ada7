/*
 * Loads product infos, scans for products or does both, on a thread of its own and according to
 * the operation's kind. startImpl() starts the thread, and run() calls loadProductInfos() and
 * scanProducts() in that order and reports the outcome through finish(). The product database is
 * shared with other users, so calls to it are made under m_productDBMutex.
 */
#include "engine/ProductScan.h"

#include "engine/Engine.h"

#include <productdb/infodb/ProductInfoDB.h>
#include <productdb/products/ProductDB.h>

#include <gp/Path.h>

#include <exception>

namespace ZEL::PX3 {

using ZEL::PA::eError;

ProductScan::ProductScan(EngineBase& engine, std::int32_t kind, std::shared_ptr<ProductInfoDB> productInfoDB,
    std::shared_ptr<ProductDB> productDB, std::recursive_mutex& productDBMutex, std::string path,
    std::string registryBase, Target target, bool resourceScanAfter)
    : Operation(engine, kind)
    , m_productInfoDB(std::move(productInfoDB))
    , m_productDB(std::move(productDB))
    , m_productDBMutex(productDBMutex)
    , m_path(std::move(path))
    , m_registryBase(std::move(registryBase))
    , m_target(std::move(target))
    , m_resourceScanAfter(resourceScanAfter)
{
}

// The thread works on this object's members, so the destructor waits for run() to end before they
// are destroyed, except when it runs on that very thread.
ProductScan::~ProductScan()
{
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach(); // joining itself would never return
        else
            m_thread.join();
    }
}

eError ProductScan::startImpl()
{
    switch (kind()) {
    case ProductInfoScan: log("ProductScan::startImpl (Product Info Scan)", 5); break;
    case ProductScanKind: log("ProductScan::startImpl (Product Scan)", 5); break;
    case CompleteScan: log("ProductScan::startImpl (Complete Scan)", 5); break;
    // An unknown kind is turned away before a thread exists, so run() sends no finish and the
    // return value is the only sign.
    default: return ZEL::PA::ERROR_UNKNOWN;
    }
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // std::thread throws when the system cannot start one. m_thread is then not joinable, and
        // the destructor has nothing to wait for.
        return ZEL::PA::ERROR_UNKNOWN;
    }
    return ZEL::PA::ERROR_NO_ERROR;
}

void ProductScan::run()
{
    // Nothing escapes the scan thread: a thrown reader or database ends this scan, not the process.
    try {
        if (kind() != ProductScanKind)
            loadProductInfos();
        // abort() merely sets the state, so a request made while the infos load takes effect here,
        // before the product scan begins.
        if (state() == AbortRequested) {
            finish(ZEL::PA::ERROR_OPERATION_ABORT, ZEL::PA::OperationData());
            return;
        }
        if (kind() != ProductInfoScan)
            scanProducts();
    } catch (const std::exception& error) {
        log(std::string("ProductScan::run: ") + error.what(), 1);
        finish(ZEL::PA::ERROR_OPERATION_FAILED, ZEL::PA::OperationData());
        return;
    } catch (...) {
        log("ProductScan::run: unknown exception", 1);
        finish(ZEL::PA::ERROR_OPERATION_FAILED, ZEL::PA::OperationData());
        return;
    }
    finish(ZEL::PA::ERROR_NO_ERROR, ZEL::PA::OperationData());
}

// A given m_path replaces the usual sources. Without one, the database at the engine's path 7 is
// loaded, and the folder at path 1 follows only if hintsFileSeen is still false after that.
void ProductScan::loadProductInfos()
{
    if (!m_productInfoDB)
        return;
    if (!m_path.empty()) {
        // A folder, or a text that names nothing, is read as a folder.
        ZEL::GP::Path folder;
        folder.setDirectory(m_path);
        ZEL::GP::Path file(m_path);
        if (!folder.directoryExists() && file.exists()) {
            file.detectFileType(); // the readers open a file by its type
            m_productInfoDB->readProductInfo(file, 0);
        } else {
            m_productInfoDB->loadProductInfosFromDirectory(folder, 0);
        }
        return;
    }
    // An engine that does not implement EngineServices gives null here; database then stays as
    // constructed and the configuration folder is skipped.
    auto* services = dynamic_cast<EngineServices*>(&engine());
    ZEL::GP::Path database;
    if (services != nullptr)
        services->getPath(7, database);
    m_productInfoDB->loadProductInfoDB(database.fullText);
    ZEL::GP::Path configuration;
    if (!m_productInfoDB->hintsFileSeen && services != nullptr && services->getPath(1, configuration))
        m_productInfoDB->loadProductInfosFromDirectory(configuration, 0);
}

void ProductScan::scanProducts()
{
    if (!m_productDB)
        return;
    // The mutex is taken around each call, so other users of the database may come in between.
    if (const auto* number = std::get_if<ZEL::PA::SNPID>(&m_target)) {
        // Number 0 asks for all installed products and empties the database first. Another number,
        // say 1234, leaves the stored products alone and scans just that one.
        if (number->value == 0) {
            {
                std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
                m_productDB->clear();
            }
            {
                std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
                m_productDB->setRegistryBase(m_registryBase);
            }
            // This lock lasts until the function returns, so other users wait for the whole scan.
            std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
            m_productDB->scanInstalledProducts(
                [this](const std::string& text, tProgressData* progress) { reportProgress(text, progress); });
            return;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
            m_productDB->setRegistryBase(m_registryBase);
        }
        std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
        m_productDB->scanSingleProduct(*number);
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
        m_productDB->setRegistryBase(m_registryBase);
    }
    std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
    // With no SNPID in the target, a UPID is expected; std::get would throw on anything else, and
    // run() would end the scan as failed.
    m_productDB->scanSingleProduct(std::get<zel::commons::UPID>(m_target));
}

// Takes ownership of progress: the shared pointer in the payload deletes the record when its last
// holder lets go. With a null record the message carries the text alone.
void ProductScan::reportProgress(const std::string& text, tProgressData* progress)
{
    std::unique_ptr<ZEL::PA::tDataBase> payload;
    if (progress != nullptr)
        payload = std::make_unique<ZEL::PA::tData<tProgressData>>(std::shared_ptr<tProgressData>(progress));
    // The qualified name calls EngineBase's own version, whatever a derived engine overrides.
    // Progress goes out as message 1, the end of an operation as message 3.
    engine().EngineBase::onOperationMessage(this, 1, 0, ZEL::PA::OperationData(0, text, std::move(payload)));
}

} // namespace ZEL::PX3
