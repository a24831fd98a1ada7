/*
 * Connects the client's requests to the engine's process-wide communicator and runs the thread
 * that delivers engine events. Plain requests fetch the communicator afresh and forward to it, or
 * answer ERROR_NOT_INITIALIZED; the start operations and getRelevantProducts go through the
 * engine's free functions instead. Events wait in the engine until the pump thread's next pass, so
 * listeners are called on that thread and not on the one that started the operation. The pump
 * lives exactly as long as the object. The file also holds the table that turns error numbers into
 * names.
 */
#include "TheRealPAL.h"

#include <engine/StaticCommunicator.h>
#include <productdb/updates/UpdateInfo2.h>

#include <chrono>

namespace zel::cloud::client {

using namespace ZEL::PA;

namespace {

// The communicator when the API is ready, else null.
StaticCommunicator* ready()
{
    // Asked anew for each request, so a bridge made before the API is initialised begins to
    // forward as soon as it is ready, and no stale pointer is kept.
    return communicatorInitialized() ? communicator() : nullptr;
}

} // namespace

// The thread starts here and captures this, which is one reason the object must stay at its
// address until the destructor has joined it.
TheRealPAL::TheRealPAL()
    : m_pump([this] { pump(); }) {}

TheRealPAL::~TheRealPAL()
{
    // The flag must be set before the join, or the pump would never leave its loop and the join
    // would never return. The join itself is required: destroying a thread that is still joinable
    // ends the process. Do not destroy the bridge from a listener's callback, since that runs on
    // the pump thread, which cannot join itself.
    m_stop.exchange(true);
    m_pump.join();
}

void TheRealPAL::pump()
{
    // The flag is read once a round, before the sleep, so a stop that arrives during the sleep
    // still lets one last pass run.
    while (!m_stop.load()) {
        // The deadline counts from the end of the previous pass, on a clock that changes of the
        // system time do not move. A pass of 20 ms therefore makes rounds of about 100 ms, and
        // slow listeners stretch the period instead of causing passes to pile up.
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(80));
        ZEL::PA::pumpNotifications();
    }
}

// The pattern of the forwarding methods: without a communicator nothing is called, and out
// parameters keep their values.
eError TheRealPAL::setDownloadDir(const std::string& folder)
{
    StaticCommunicator* c = ready();
    return c ? c->setDownloadDir(folder) : ERROR_NOT_INITIALIZED;
}

eError TheRealPAL::getDownloadDir(std::string& folder)
{
    StaticCommunicator* c = ready();
    return c ? c->getDownloadDir(folder) : ERROR_NOT_INITIALIZED;
}

eError TheRealPAL::setProxySettings(const std::string& host, std::int32_t port, bool persist)
{
    StaticCommunicator* c = ready();
    return c ? c->setProxySettings(host, port, persist) : ERROR_NOT_INITIALIZED;
}

eError TheRealPAL::getProduct(SNPID snpid, HProduct& product, std::int32_t kind)
{
    StaticCommunicator* c = ready();
    return c ? c->getProduct(snpid, product, kind) : ERROR_NOT_INITIALIZED;
}

eError TheRealPAL::getProduct(const zel::commons::UPID& upid, HProduct& product)
{
    StaticCommunicator* c = ready();
    return c ? c->getProduct(upid, product) : ERROR_NOT_INITIALIZED;
}

eError TheRealPAL::getMetalinkUrl(const zel::commons::DownloadID& download, std::string& url)
{
    StaticCommunicator* c = ready();
    return c ? c->updateGetMetalinkUrl(download, url) : ERROR_NOT_INITIALIZED;
}

eError TheRealPAL::getFileSetInfos(const zel::commons::DownloadID& download, std::vector<DownloadFileSetInfo>& fileSets)
{
    StaticCommunicator* c = ready();
    return c ? c->updateGetFileSetInfos(download, fileSets) : ERROR_NOT_INITIALIZED;
}

// The starts go through the API's entry points, which register the listener (and answer 3 while
// the API is not ready).
eError TheRealPAL::startLoadProductInfos(ClientBase* listener, const std::string& path)
{
    return ZEL::PA::startLoadProductInfos(listener, path, false);
}

eError TheRealPAL::startLoadProductInfos(ClientBase* listener)
{
    return ZEL::PA::startLoadProductInfos(listener, false);
}

eError TheRealPAL::startProductScan(ClientBase* listener, const zel::commons::UPID& upid, eAfterProductScan afterScan)
{
    return ZEL::PA::startProductScan(listener, upid, afterScan, false);
}

eError TheRealPAL::startProductScan(ClientBase* listener, SNPID snpid, eAfterProductScan afterScan)
{
    return ZEL::PA::startProductScan(listener, snpid, afterScan, false);
}

eError TheRealPAL::getRelevantProducts(std::int32_t authAppId, const zel::commons::VersionNumber& version,
    std::vector<HProduct>& products, bool getSuperseded)
{
    // Needs no check here, because the API function itself answers while the API is not ready.
    return ZEL::PA::getRelevantProducts(authAppId, version, products, getSuperseded);
}

eError TheRealPAL::checkProductLocation(SNPID snpid, const std::string& path, std::int32_t& state)
{
    StaticCommunicator* c = ready();
    return c ? c->checkProductLocation(snpid, path, state) : ERROR_NOT_INITIALIZED;
}

eError TheRealPAL::checkProductLocation(const zel::commons::UPID& upid, const std::string& path, std::int32_t& state)
{
    StaticCommunicator* c = ready();
    return c ? c->checkProductLocation(upid, path, state) : ERROR_NOT_INITIALIZED;
}

eError TheRealPAL::getAvailableDownloads(std::int32_t kind, const InstalledProducts& installed, HUpdateInfoList& updates)
{
    StaticCommunicator* c = ready();
    return c ? c->getAvailableDownloads(kind, installed, updates) : ERROR_NOT_INITIALIZED;
}

eError TheRealPAL::getAvailableDownloads(std::int32_t kind, HUpdateInfoList& updates)
{
    StaticCommunicator* c = ready();
    return c ? c->getAvailableDownloads(kind, updates) : ERROR_NOT_INITIALIZED;
}

eError TheRealPAL::startMetalinkDownload(ClientBase* listener, std::uint32_t& operationId, const std::string& metalink)
{
    return ZEL::PA::startMetalinkDownload(listener, operationId, metalink, false);
}

eError TheRealPAL::updateUpdateDB(const std::string& json)
{
    StaticCommunicator* c = ready();
    return c ? c->updateUpdateDB(json) : ERROR_NOT_INITIALIZED;
}

eError TheRealPAL::addProduct(SNPID snpid, const std::string& path, HProduct& product)
{
    StaticCommunicator* c = ready();
    return c ? c->addProduct(snpid, path, product) : ERROR_NOT_INITIALIZED;
}

eError TheRealPAL::addProducts(const std::string& path, std::vector<HProduct>& products)
{
    StaticCommunicator* c = ready();
    return c ? c->addProducts(path, products) : ERROR_NOT_INITIALIZED;
}

// Returns nothing, so there is no code to report and the call is passed on in any state of the
// API.
void TheRealPAL::unregisterOperationListener(ClientBase* listener)
{
    ZEL::PA::unregisterOperationListener(listener);
}

// The code is the index into the table, so the order of the entries is the numbering and a new
// name belongs at its own number. The null entries hold the places of 15 to 17; without them
// ERROR_DOES_NOT_EXIST would move from 18 to 15.
std::string errorName(std::int32_t code)
{
    static const char* const names[] = {
        "ERROR_NO_ERROR",
        "ERROR_UNKNOWN",
        "ERROR_NOT_IMPLEMENTED",
        "ERROR_NOT_INITIALIZED",
        "ERROR_NOT_CONNECTED",
        "ERROR_NOT_LOGGED_IN",
        "ERROR_INFO_SCAN_NOT_DONE",
        "ERROR_PRODUCT_SCAN_NOT_DONE",
        "ERROR_RESOURCE_SCAN_NOT_DONE",
        "ERROR_ENGINE_VERSION",
        "ERROR_ENGINE_OFFLINE",
        "ERROR_ENGINE_BUSY",
        "ERROR_INVALID_ARGUMENT",
        "ERROR_INVALID_REQUEST",
        "ERROR_INVALID_HNDL",
        nullptr,
        nullptr,
        nullptr,
        "ERROR_DOES_NOT_EXIST",
        "ERROR_FILE_ACCESS",
        "ERROR_PRODUCT_NOT_FOUND",
        "ERROR_OPERATION_RUNNING",
        "ERROR_OPERATION_FAILED",
        "ERROR_OPERATION_ABORT",
        "ERROR_OPERATION_TIMEOUT",
        "ERROR_DATABASE_QUERY",
        "ERROR_INSTALL_GENERAL",
    };
    // The range tests must stand before names[code]. The table has 27 entries, so 26 is the last
    // valid number and 27 is refused; the cast keeps the comparison between signed numbers.
    if (code < 0 || code >= std::int32_t(sizeof names / sizeof names[0]) || names[code] == nullptr)
        return "INVALID ERROR TYPE";
    return names[code];
}

} // namespace zel::cloud::client
