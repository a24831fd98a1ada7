/*
 * Offers free functions over one process-wide communicator, which initialization creates, opens,
 * connects and checks against the wanted engine version, and which deinitialization closes and
 * deletes. The start functions share one template that refuses calls before initialization and
 * passes the communicator's start slot to registerOperationListener. A separate table of addresses
 * and serials tells whether a communicator met earlier is still the same object.
 */
#include "engine/StaticCommunicator.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace ZEL::PA {

namespace {

// Deleted only by deinitializeCommunicator: one left at process exit must not reach the engine,
// which its own destructor has already taken down by then.
StaticCommunicator* g_communicator = nullptr;
// Becomes true only after open, connect and the version check have succeeded, so g_communicator
// can be set while this is still false.
std::atomic<bool> g_initialized{false};

// Runs a start slot of the communicator and registers its listener.
template <class Start>
eError startWithListener(ClientBase* listener, std::uint32_t& operationId, bool wait, Start start)
{
    if (!g_initialized)
        return ERROR_NOT_INITIALIZED;
    StaticCommunicator& communicator = *g_communicator;
    // The lambda may capture by reference because registerOperationListener calls it before
    // returning and does not keep it.
    return communicator.registerOperationListener(listener, operationId, wait,
        [&](std::uint32_t& id) { return start(communicator, id); });
}

struct Living {
    std::mutex mutex;
    // The serial tells apart communicators that used the same address in turn. If the first got
    // serial 1 and was deleted, and the next at that address got 2, exists(address, 1) is false.
    std::map<const StaticCommunicator*, std::uint64_t> serials;
    std::uint64_t last = 0;
};

Living& living()
{
    static Living* const table = new Living(); // outlives every communicator, also at exit
    return *table;
}

} // namespace

std::uint64_t StaticCommunicator::enterLiving(const StaticCommunicator* communicator)
{
    Living& table = living();
    std::lock_guard<std::mutex> lock(table.mutex);
    // Serials start at 1 and are not reused when a communicator leaves.
    return table.serials[communicator] = ++table.last;
}

void StaticCommunicator::leaveLiving(const StaticCommunicator* communicator)
{
    Living& table = living();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.serials.erase(communicator);
}

// The pointer is only compared, never followed, so it may belong to a deleted communicator.
bool StaticCommunicator::exists(const StaticCommunicator* communicator, std::uint64_t serial)
{
    Living& table = living();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto found = table.serials.find(communicator);
    return found != table.serials.end() && found->second == serial;
}

eError initializeCommunicator()
{
    if (g_initialized)
        return ERROR_NO_ERROR;
    if (!g_communicator)
        g_communicator = new StaticCommunicator();
    // A failed step leaves the communicator in place; the next call reuses it and begins again
    // with open.
    if (const eError result = g_communicator->open(); result != ERROR_NO_ERROR)
        return result;
    if (const eError result = g_communicator->connect(); result != ERROR_NO_ERROR)
        return result;
    if (g_communicator->checkEngineVersion(zel::commons::VersionNumber::fromInteger(wantedEngineVersion)) != ERROR_NO_ERROR)
        return ERROR_ENGINE_VERSION;
    g_initialized = true;
    return ERROR_NO_ERROR;
}

eError deinitializeCommunicator()
{
    if (!g_initialized)
        return ERROR_NO_ERROR;
    // When close fails, the flag and the communicator stay as they were, so the call can be
    // repeated.
    if (const eError result = g_communicator->close(); result != ERROR_NO_ERROR)
        return result;
    // Cleared before the delete, so a start function called from within the destructor is refused.
    g_initialized = false;
    delete g_communicator;
    g_communicator = nullptr;
    return ERROR_NO_ERROR;
}

bool communicatorInitialized()
{
    return g_initialized;
}

// Null before the first initialization and after deinitialization, but set after an initialization
// that failed at open, connect or the version check.
StaticCommunicator* communicator()
{
    return g_communicator;
}

void pumpNotifications()
{
    // Tests the pointer and not the flag, so events are delivered even while initialization is
    // unfinished.
    if (StaticCommunicator* communicator = g_communicator)
        communicator->pumpNotifications();
}

void unregisterOperationListener(ClientBase* listener)
{
    StaticCommunicator* current = g_communicator;
    // The communicator is a ClientBase too, and its base destructor comes here during the delete,
    // while g_communicator still points to it. Without this comparison it would call into its own
    // destroyed part.
    if (current != nullptr && listener != static_cast<ClientBase*>(current))
        current->unregisterListener(listener);
}

eError startLoadProductInfos(ClientBase* listener, const std::string& path, bool wait)
{
    // The id is not handed to the caller; the listener finds it in the status of its events.
    std::uint32_t id = 0;
    return startWithListener(listener, id, wait, [&](StaticCommunicator& c, std::uint32_t& out) {
        return c.startLoadProductInfos(out, path, wait);
    });
}

eError startLoadProductInfos(ClientBase* listener, bool wait)
{
    std::uint32_t id = 0;
    return startWithListener(listener, id, wait,
        [&](StaticCommunicator& c, std::uint32_t& out) { return c.startLoadProductInfos(out, wait); });
}

eError startProductScan(ClientBase* listener, const zel::commons::UPID& upid, eAfterProductScan afterScan, bool wait)
{
    std::uint32_t id = 0;
    return startWithListener(listener, id, wait, [&](StaticCommunicator& c, std::uint32_t& out) {
        return c.startProductScan(out, upid, afterScan, wait);
    });
}

eError startProductScan(ClientBase* listener, SNPID snpid, eAfterProductScan afterScan, bool wait)
{
    std::uint32_t id = 0;
    return startWithListener(listener, id, wait, [&](StaticCommunicator& c, std::uint32_t& out) {
        return c.startProductScan(out, snpid, afterScan, wait);
    });
}

// The caller receives the operation id here, unlike in the other start functions.
eError startMetalinkDownload(ClientBase* listener, std::uint32_t& operationId, const std::string& metalink, bool wait)
{
    return startWithListener(listener, operationId, wait, [&](StaticCommunicator& c, std::uint32_t& out) {
        return c.startMetalinkDownload(out, metalink, wait);
    });
}

eError getRelevantProducts(std::int32_t authAppId, const zel::commons::VersionNumber& version,
    std::vector<HProduct>& products, bool getSuperseded)
{
    if (!g_initialized)
        return ERROR_NOT_INITIALIZED;
    return g_communicator->getRelevantProducts(authAppId, version, products, getSuperseded);
}

} // namespace ZEL::PA
