/*
 * Holds the process-wide engine: it builds the databases and the resource manager, starts network,
 * downloads and scheduler, and takes them down again so that a later init can begin anew. Most
 * public calls are refused until init has finished. Proxy and log settings come from the user's
 * registry key, and proxy changes can be written back to it. Clients registered with the base
 * class hear of state changes and of requests for images through one notification path.
 */
#include "engine/Engine.h"

#include "engine/CategoryDB.h"
#include "engine/EngineLogStream.h"
#include "engine/Requirement.h"
#include "engine/ResourceManager.h"
#include "engine/TaskScheduler.h"

#include <productdb/infodb/ProductInfoDB.h>
#include <productdb/products/ProductDB.h>
#include <productdb/statedb/EngineDB.h>
#include <productdb/updates/UpdateDB.h>
#include <transfers/DownloadManager2.h>
#include <transfers/Network.h>

#include <gp/Picture.h>

#include <vector>

namespace ZEL::PX3 {

using ZEL::PA::eError;

namespace {

constexpr unsigned kWorkerLimit = 4;
constexpr unsigned kNetworkThreads = 4;
constexpr std::uint32_t kUserRead = ZEL::GP::RegistryKey::UserHive | ZEL::GP::RegistryKey::Read;
constexpr std::uint32_t kUserWrite =
    ZEL::GP::RegistryKey::UserHive | ZEL::GP::RegistryKey::Write | ZEL::GP::RegistryKey::Read | ZEL::GP::RegistryKey::Create;

} // namespace

eError EngineBase::addClient(ZEL::PA::ClientBase* client)
{
    std::lock_guard<std::mutex> lock(m_registryMutex);
    // A null client and one that is already registered are both refused; the set holds each client
    // once.
    if (client == nullptr || !m_clients.insert(client).second)
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    return ZEL::PA::ERROR_NO_ERROR;
}

eError EngineBase::removeClient(ZEL::PA::ClientBase* client)
{
    std::lock_guard<std::mutex> lock(m_registryMutex);
    // Removing a client that is not registered is an error, so a second removal fails.
    if (client == nullptr || m_clients.erase(client) == 0)
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    return ZEL::PA::ERROR_NO_ERROR;
}

Engine& Engine::instance()
{
    static Engine engine;
    return engine;
}

Engine::Engine()
    : m_version(zel::commons::VersionNumber::fromInteger(1100016))
{
    // The engine's destructor runs deInit at process exit; everything deInit reaches must be made
    // before the engine so that it is destroyed after it.
    engineLogStream();
    TaskScheduler::instance();
    OperationManager::instance();
    DownloadManager2::instance();
    Network::instance();
}

Engine::~Engine()
{
    deInit();
}

std::string Engine::versionBanner() const
{
    return "ZEL Praxide Engine v" + m_version.toString(4) + " (64bit)" + " Win " + runningOsVersion().toString(4);
}

eError Engine::init()
{
    log("Engine::init", 4);
    // A repeated init reports success and leaves the running engine untouched.
    if (m_initialized)
        return ZEL::PA::ERROR_NO_ERROR;

    // The product-info database, the state database on kind 7's folder as "pal.db", the update
    // database, the product database and the resource manager are made here, in this order.
    m_productInfoDB = std::make_shared<ProductInfoDB>(*this);
    ZEL::GP::Path database;
    getPath(7, database);
    database.setFileName("pal.db");
    m_engineDB = std::make_shared<EngineDB>(database.fullText);
    // Waiting: a refresh during a scan judges the scanned products, not an empty machine.
    m_updateDB = std::make_shared<UpdateDB>([this](const zel::commons::UPID& upid, Product*& product) {
        return getInstalledProduct(upid, product, true) == ZEL::PA::ERROR_NO_ERROR;
    });
    {
        // deInit clears the product database under this same mutex, so the pointer must not be
        // replaced without it.
        std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
        m_productDB = std::make_shared<ProductDB>(m_productInfoDB, m_engineDB);
    }
    // Made after the state database, which it receives here.
    m_resourceManager = std::make_shared<ResourceManager>(m_engineDB, std::string(), *this);

    setState(Initializing, true);
    // Proxy, certificate file and user agent are set before the network's threads start, so no
    // transfer runs without them.
    readProxySettings();
    setupLog();

    // From here on a failure has to go through undoStart. The objects made above need no undoing,
    // since the next init replaces them.
    if (Network::instance().start(kNetworkThreads) != 0) {
        undoStart();
        return ZEL::PA::ERROR_UNKNOWN;
    }
    DownloadManager2::instance().enable();
    if (!TaskScheduler::instance().start(kWorkerLimit)) {
        undoStart();
        return ZEL::PA::ERROR_UNKNOWN;
    }
    OperationManager& operations = OperationManager::instance();
    if (!operations.isEnabled())
        operations.enable();
    if (!operations.addClient(this)) {
        undoStart();
        return ZEL::PA::ERROR_UNKNOWN;
    }
    // Each init makes a new resource manager, so the default types have to be added again every
    // time.
    registerDefaultResourceTypes();

    log("Engine initialized", 6);
    // Set before clients hear of Ready; a client that asks for a resource from within that
    // notification would otherwise be refused.
    m_initialized = true;
    setState(Ready, true);
    return ZEL::PA::ERROR_NO_ERROR;
}

// Serves every failing step alike, so it also stops parts that were not started yet: when the
// network fails, the scheduler is stopped as well.
void Engine::undoStart()
{
    // Left as it was, every later start would find the network, the scheduler or the registration
    // still there and fail.
    Network::instance().stop();
    TaskScheduler::instance().stop();
    OperationManager::instance().removeClient(this);
    engineLogStream().close("\n\n[End of log]");
}

void Engine::deInit()
{
    log("Engine::deInit", 4);
    // After an explicit deInit the destructor's call ends here, as does one on an engine whose
    // init failed.
    if (!m_initialized)
        return;
    // Clients are not notified of this change.
    setState(Deinitializing, false);
    // Work is stopped before data is cleared; the other way round, tasks still running could lose
    // the records they use.
    OperationManager::instance().abortAll();
    TaskScheduler::instance().stop();
    DownloadManager2::instance().clear();
    Network::instance().stop();
    abortAllOperations(true);
    // A later init registers the engine again.
    OperationManager::instance().removeClient(this);
    {
        // Outside the product database's mutex: a refresh holds this lock while its filter asks
        // for installed products, which takes that mutex.
        const SharedSpinLock::Guard hold(updateLock, true, true);
        if (m_updateDB)
            m_updateDB->clear();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
        // Products point at records: they go first.
        if (m_productDB)
            m_productDB->clear();
        if (m_productInfoDB)
            m_productInfoDB->clear();
        // Assigned directly, because setState refuses a change from Deinitializing to
        // Uninitialized.
        m_state = Uninitialized;
        // The product data go with the databases: a restarted engine loads and scans anew.
        productInfosLoaded = false;
        productsScanned = false;
    }
    {
        // Built again over the resources of the next start.
        std::lock_guard<std::mutex> lock(m_categoryMutex);
        m_categoryCache.reset();
    }
    log("Engine de-initialized", 6);
    // This follows the last log call, since it ends the log with its closing text.
    engineLogStream().close("\n\n[End of log]");
    m_initialized = false;
}

bool Engine::setState(EngineState state, bool notify)
{
    log("Engine::setState " + std::to_string(int(state)), 4);
    // Held until the function returns, so clients are called with the lock still taken.
    SharedSpinLock::Guard guard(stateLock, true, true);
    const EngineState old = m_state.load();
    // A change passes only if the old or the new state is Ready. Ready to Deinitializing and
    // Uninitialized to Ready pass; Uninitialized to Deinitializing is refused and logged.
    if (old != Ready && state != Ready) {
        log("Engine::setState - could not set state", 2);
        return false;
    }
    m_state = state;
    // Setting the same state again succeeds without a notification. Kind 0 stands for a state
    // change.
    if (old != state && notify)
        notifyClients(0, ZEL::PA::NotificationData());
    return true;
}

void Engine::setupLog()
{
    std::uint32_t level = 0;
    {
        // readProxySettings reads through the same key object, so both take this mutex.
        std::lock_guard<std::mutex> lock(m_keyMutex);
        // The key is opened only if it is not open yet, and it stays open for later reads.
        if (!m_userKey.isOpen() && !ZEL::GP::openMakerRegistryKey(m_userKey, "Praxide", kUserRead)) {
            log("Could not open Praxide User-Registry", 2);
            log("Could not read log-level from registry", 1);
            return;
        }
        if (!m_userKey.readDword("LogLevel", level)) {
            log("Could not read log-level from registry", 1);
            return;
        }
    }
    // Level 0 means no log file is opened at all.
    if (level == 0)
        return;
    ZEL::GP::Path path;
    getPath(6, path);
    path.setFileName("px3.log");
    engineLogStream().open(path, level, versionBanner() + "\n\n");
}

void Engine::readProxySettings()
{
    // If the key cannot be opened, these initial values are passed on to the network, replacing
    // whatever an earlier run had set.
    std::string host;
    std::uint32_t port = 0;
    // A PEM file of certificates trusted beside the system's store, for a service whose
    // certificate comes from a private authority (a company's, or a test's).
    std::string trustedCaFile;
    if (openUserKey()) {
        std::lock_guard<std::mutex> lock(m_keyMutex);
        m_userKey.readString("ProxyHost", host);
        m_userKey.readDword("ProxyPort", port);
        m_userKey.readString("TrustedCaFile", trustedCaFile);
    }
    // The registry holds the port unsigned, and the casts in both directions keep its bits: -1 is
    // saved as 4294967295 and comes back as -1.
    Network::instance().setProxy(host, std::int32_t(port));
    Network::instance().setTrustedCaFile(trustedCaFile);
    Network::instance().setUserAgent(versionBanner());
}

eError Engine::setProxySettings(const std::string& host, std::int32_t port, bool persist)
{
    log("Engine::setProxySettings", 4);
    if (!m_initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    // The running network takes the proxy first. If saving then fails, the caller gets an error
    // although the new proxy is already in use.
    Network::instance().setProxy(host, port);
    if (persist) {
        ZEL::GP::RegistryKey key;
        // A separate key is opened for writing, because setupLog opens m_userKey for reading only.
        // The chain stops at the first failure, so a host may be stored without its port.
        const bool written = ZEL::GP::openMakerRegistryKey(key, "Praxide", kUserWrite)
            && key.setString("ProxyHost", host) && key.setDword("ProxyPort", std::uint32_t(port));
        key.close();
        if (!written) {
            log("Could not write proxy data to registry", 1);
            return ZEL::PA::ERROR_OPERATION_FAILED;
        }
    }
    return ZEL::PA::ERROR_NO_ERROR;
}

eError Engine::getProxySettings(std::string& host, std::int32_t& port)
{
    log("Engine::getProxySettings", 4);
    if (!m_initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    // Read from the network and not from the registry, so a proxy set without persist is returned
    // too.
    host = Network::instance().proxyHost();
    port = Network::instance().proxyPort();
    return ZEL::PA::ERROR_NO_ERROR;
}

eError Engine::setDownloadDir(const std::string& folder)
{
    log("Engine::setDownloadDir", 4);
    if (!m_initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    if (folder.empty())
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    ZEL::GP::Path path;
    path.setDirectory(folder);
    // The folder must already exist; it is not created here.
    if (!path.directoryExists())
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    const int result = DownloadManager2::instance().setDownloadDir(path);
    if (result != 0) {
        // The manager's own code goes only to the log; the caller sees a general failure.
        log("Engine::setDownloadDir - the download manager refused the folder (" + std::to_string(result) + ")", 1);
        return ZEL::PA::ERROR_OPERATION_FAILED;
    }
    return ZEL::PA::ERROR_NO_ERROR;
}

eError Engine::getDownloadDir(std::string& folder)
{
    log("Engine::getDownloadDir", 4);
    if (!m_initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    folder = DownloadManager2::instance().downloadDir().fullText;
    return ZEL::PA::ERROR_NO_ERROR;
}

void Engine::notifyClients(std::uint32_t kind, const ZEL::PA::NotificationData& data)
{
    std::vector<ZEL::PA::ClientBase*> clients;
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        // Clients are called from a copy with the mutex released, so they may add or remove
        // clients from within the call. Such changes count from the next notification on.
        clients.assign(m_clients.begin(), m_clients.end());
    }
    for (ZEL::PA::ClientBase* client : clients)
        client->onNotification(kind, data);
}

bool Engine::notifyNeedImage(ZEL::UIA::Picture* picture, const std::string& imageName)
{
    ZEL::PA::NeedImageNotificationData data(picture, imageName);
    notifyClients(7, data);
    // Clients are called before notifyClients returns, so by now one of them may have marked the
    // data as answered.
    return data.answered;
}

void Engine::registerDefaultResourceTypes()
{
    using Type = ResourceTypeDescriptor;
    // File types come with the extensions they cover; the two JSON database types have none.
    for (const Type& type : {Type{Type::File, "image", {"png", "jpg"}}, Type{Type::File, "database", {"db"}},
             Type{Type::File, "dist_database", {"json"}}, Type{Type::JSONDistributedDatabase, "color", {}},
             Type{Type::JSONDistributedDatabase, "shortname", {}}})
        m_resourceManager->addResourceTypeFromDescriptor(type);
}

eError Engine::getResource(const std::string& type, const std::string& location, const std::string& name,
    std::string& out, bool hierarchical)
{
    // The local copy keeps the manager alive for the whole call, even if an init replaces the
    // member meanwhile.
    const std::shared_ptr<ResourceManager> resources = m_resourceManager;
    if (!m_initialized || !resources)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    return resources->getResource(type, location, name, out, hierarchical);
}

eError Engine::addResourceTypeFromDescriptor(const ResourceTypeDescriptor& descriptor)
{
    // Only the manager is needed, not a finished init. Types added here belong to the current
    // manager and have to be added again after the next init.
    const std::shared_ptr<ResourceManager> resources = m_resourceManager;
    if (!resources)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    return resources->addResourceTypeFromDescriptor(descriptor);
}

void Engine::scanMonolith(const ZEL::GP::Path& container)
{
    // Without a resource manager the request is dropped silently.
    if (const std::shared_ptr<ResourceManager> resources = m_resourceManager)
        resources->scanMonolith(container);
}

// Needed because init registers the engine with the operation manager; the messages themselves are
// ignored.
void Engine::onOperation2Message(const tOperationInfo&, std::int32_t, std::int32_t,
    const std::shared_ptr<ZEL::PA::MessageData>&)
{
    // The engine hears the operations it started for itself here (the resource scan).
}

} // namespace ZEL::PX3
