/*
 * Runs the engine's background operations from start to end. startOperation registers an operation
 * in m_operations and starts it; the operation then reports through onOperationMessage, which
 * passes each report to the client and, on message 3, takes the operation out of the registry,
 * runs onOperationFinished and parks the object in m_retired. The Engine overrides add the product
 * side: they set the scan flags, may start a resource scan and release productLock.
 * m_registryMutex guards the registry and m_retired, and it is left free while operations start,
 * do their finishing work or are destroyed. Metalink downloads go through OperationManager
 * instead.
 */
#include "engine/DownloadOperation.h"
#include "engine/Engine.h"
#include "engine/ProductScan.h"

#include <engine/ProgressData.h>

#include <zelxml/Document.h>

#include <chrono>
#include <thread>
#include <vector>

namespace ZEL::PX3 {

using ZEL::PA::eError;

namespace {

void sleep100ms()
{
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
}

} // namespace

EngineBase::~EngineBase() = default;

// Takes ownership of the operation. The start is refused with ERROR_OPERATION_RUNNING while the
// registry holds one of the same kind, and `id` is written only once the start has succeeded.
eError EngineBase::startOperation(ZEL::PA::ClientBase* client, std::unique_ptr<Operation> operation, std::uint32_t& id,
    bool wait)
{
    if (findOperationOfKind(operation->kind()) != nullptr)
        return ZEL::PA::ERROR_OPERATION_RUNNING;
    Operation* raw = operation.get();
    {
        // Registered before it starts, so that its first report finds it.
        std::lock_guard<std::mutex> lock(m_registryMutex);
        raw->setState(Operation::Running);
        m_operations.emplace(raw, std::make_pair(std::move(operation), client));
    }
    // Called without the registry mutex, because a report made during the start takes that mutex
    // in onOperationMessage.
    if (const eError result = raw->startImpl(); result != ZEL::PA::ERROR_NO_ERROR) {
        // Keeps the object alive for setState below and destroys it only after the mutex is
        // released.
        std::unique_ptr<Operation> failed;
        {
            std::lock_guard<std::mutex> lock(m_registryMutex);
            const auto found = m_operations.find(raw);
            if (found != m_operations.end()) {
                failed = std::move(found->second.first);
                m_operations.erase(found);
            }
        }
        raw->setState(Operation::Finished);
        return result;
    }
    id = raw->id();
    if (!wait)
        return ZEL::PA::ERROR_NO_ERROR;
    // Until it has finished; it then stays alive as the retired operation at least until the next.
    while (!raw->settled())
        sleep100ms();
    return eError(raw->result());
}

void EngineBase::onOperationMessage(Operation* operation, std::int32_t message, std::int32_t value,
    const ZEL::PA::OperationData& data)
{
    std::unique_ptr<Operation> finished;
    std::unique_ptr<Operation> retired;
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        const auto found = m_operations.find(operation);
        // A report from an operation no longer in the registry is dropped, which is how
        // abortAllOperations silences the ones it has taken.
        if (found == m_operations.end())
            return;
        const ZEL::PA::tOperationStatus status{operation->id(), std::uint32_t(operation->kind()), std::uint32_t(message)};
        // The client is called with the registry mutex held, so its handler must not start or
        // abort operations here on the same thread.
        if (ZEL::PA::ClientBase* client = found->second.second)
            client->onOperationEvent(status, eError(value), data);
        if (message != 3)
            return;
        finished = std::move(found->second.first);
        m_operations.erase(found);
    }
    // Outside the registry mutex: the finishing work takes the product database's mutex, which a
    // reporting scan holds while it waits for this one.
    onOperationFinished(operation, value, data);
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        retired = std::move(m_retired);
        m_retired = std::move(finished);
    }
    // `retired` ends here: destroying a scan joins its thread, never the calling one.
}

void EngineBase::onOperationFinished(Operation*, std::int32_t, const ZEL::PA::OperationData&) {}

Operation* EngineBase::findOperationOfKind(std::int32_t kind) const
{
    std::lock_guard<std::mutex> lock(m_registryMutex);
    for (const auto& [operation, entry] : m_operations)
        if (operation->kind() == kind)
            return operation;
    return nullptr;
}

eError EngineBase::abortOperation(std::int32_t kind, bool wait)
{
    // Kind 0 stands for all operations, and this path returns without waiting whatever `wait`
    // says.
    if (kind == 0)
        return abortAllOperations(false);
    Operation* operation = findOperationOfKind(kind);
    if (operation == nullptr)
        return ZEL::PA::ERROR_NO_ERROR;
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        // The operation may have finished since the look-up above released the mutex, so only the
        // pointer's value is compared here. abort runs under the same lock, so the operation
        // cannot leave the registry in between.
        if (m_operations.count(operation) == 0)
            return ZEL::PA::ERROR_INVALID_ARGUMENT;
        operation->abort();
    }
    // The finished operation stays alive as the retired one until the next finishes.
    while (wait && !operation->settled())
        sleep100ms();
    return ZEL::PA::ERROR_NO_ERROR;
}

eError EngineBase::abortAllOperations(bool wait)
{
    if (!wait) {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        for (auto& [operation, entry] : m_operations)
            operation->abort();
        return ZEL::PA::ERROR_NO_ERROR;
    }
    // Emptying the registry first means that later reports of these operations cause no client
    // event, no onOperationFinished and no move to m_retired, so `taken` stays their sole owner
    // until all have settled.
    std::vector<std::unique_ptr<Operation>> taken;
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        for (auto& [operation, entry] : m_operations)
            taken.push_back(std::move(entry.first));
        m_operations.clear();
    }
    // All are asked to stop before the first wait, so they wind down side by side: three that need
    // a second each take about one second, not three.
    for (auto& operation : taken)
        operation->abort();
    for (auto& operation : taken)
        while (!operation->settled())
            sleep100ms();
    std::unique_ptr<Operation> retired;
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        retired = std::move(m_retired);
    }
    return ZEL::PA::ERROR_NO_ERROR;
}

std::size_t EngineBase::runningOperations() const
{
    std::lock_guard<std::mutex> lock(m_registryMutex);
    return m_operations.size();
}

void Engine::onOperationMessage(Operation* operation, std::int32_t message, std::int32_t value,
    const ZEL::PA::OperationData& data)
{
    // Read before the base call: by the time that returns, another operation finishing may already
    // have destroyed this one.
    const std::int32_t kind = operation->kind();
    EngineBase::onOperationMessage(operation, message, value, data);
    // Cleared after the finishing work, so that a scan starting the moment it clears cannot meet
    // the finishing path of this one.
    if (message == 3 && kind >= 1 && kind <= 3)
        productLock.unlockExclusive();
}

// The flags are set before the clients are told, so a client that reacts by asking for products
// passes the readiness checks. Kinds outside 1 to 3 leave without a notification.
void Engine::onOperationFinished(Operation* operation, std::int32_t, const ZEL::PA::OperationData&)
{
    bool resourceScan = false;
    switch (operation->kind()) {
    case 1: productInfosLoaded = true; break;
    case 2: {
        productsScanned = true;
        const auto* scan = dynamic_cast<const ProductScan*>(operation);
        resourceScan = scan != nullptr && scan->resourceScanAfter();
        break;
    }
    case 3:
        productInfosLoaded = true;
        productsScanned = true;
        resourceScan = true;
        break;
    default: return;
    }
    // Its answer and messages are the engine's own business.
    if (resourceScan) {
        std::uint32_t id = 0;
        startResourceScan(id);
    }
    notifyClients(4, ZEL::PA::NotificationData());
}

eError Engine::startMetalinkDownload(EngineClient* client, std::uint32_t& id, const std::string& metalink)
{
    log("Engine::startMetalinkDownload", 4);
    if (!m_initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    std::vector<FileInfo> files;
    {
        zelxml::Document document;
        document.parse(metalink.data(), metalink.size());
        xercesc::DOMElement* root = nullptr;
        if (!document.element(root, -1) || root == nullptr || !FileInfo::readMetalink(root, files))
            return ZEL::PA::ERROR_INVALID_ARGUMENT;
    }
    // Both 3 and 4 become ERROR_INVALID_REQUEST; a code without a case, such as 1, becomes
    // ERROR_UNKNOWN.
    switch (OperationManager::instance().startOperation(client, DownloadViaDownloadManager2OperationDef(files), id)) {
    case 0: return ZEL::PA::ERROR_NO_ERROR;
    case 2: return ZEL::PA::ERROR_INVALID_ARGUMENT;
    case 3:
    case 4: return ZEL::PA::ERROR_INVALID_REQUEST;
    case 5: return ZEL::PA::ERROR_OPERATION_RUNNING;
    case 6: return ZEL::PA::ERROR_OPERATION_TIMEOUT;
    default: return ZEL::PA::ERROR_UNKNOWN;
    }
}

// The caller owns the returned object. It is never null, but its payload stays unset when the
// message carries nothing usable: dynamic_cast of missing or differently typed data gives nullptr.
ZEL::PA::OperationData* Engine::makeOperationData(const tOperationInfo& info, std::int32_t message, std::int32_t value,
    const std::shared_ptr<ZEL::PA::MessageData>& data)
{
    auto* result = new ZEL::PA::OperationData();
    switch (message) {
    case 0:
        if (value == 4) {
            auto progress = std::make_shared<tProgressData>();
            progress->state = 4;
            result->payload = std::make_unique<ZEL::PA::tData<tProgressData>>(progress);
        }
        break;
    case 1: {
        const auto* message1 = dynamic_cast<const ZEL::PA::MsgProgressData*>(data.get());
        if (info.kind >= 2 && info.kind <= 5 && message1 != nullptr) {
            auto progress = std::make_shared<tProgressData>();
            progress->done = message1->done;
            progress->total = message1->total;
            progress->counter3 = message1->files;
            progress->counter4 = message1->filesDone;
            // Values 3, 9 and 12 become phases 1, 2 and 3; any other value becomes phase 0.
            progress->phase = value == 3 ? 1 : value == 9 ? 2
                : value == 12                             ? 3
                                                          : 0;
            result->payload = std::make_unique<ZEL::PA::tData<tProgressData>>(progress);
        }
        break;
    }
    case 2: {
        const auto* completed = dynamic_cast<const ZEL::PA::MsgDownloadCompletedData*>(data.get());
        if (info.kind == 5 && completed != nullptr)
            result->payload = std::make_unique<ZEL::PA::tData<ZEL::PA::tDownloadCompletedData>>(
                std::make_shared<ZEL::PA::tDownloadCompletedData>(ZEL::PA::tDownloadCompletedData{completed->path}));
        break;
    }
    case 4: {
        const auto* error = dynamic_cast<const ZEL::PA::MsgErrorData*>(data.get());
        // The last stack entry supplies the code and text, while the payload gets a copy of the
        // whole stack. Without entries the message value serves as the code.
        if (error != nullptr && error->stack && !error->stack->entries.empty()) {
            result->code = error->stack->last().code;
            result->text = error->stack->last().text;
            result->payload = std::make_unique<ZEL::PA::tData<ZEL::PA::ErrorStack>>(std::make_shared<ZEL::PA::ErrorStack>(*error->stack));
        } else {
            result->code = value;
        }
        break;
    }
    default:
        break;
    }
    return result;
}

} // namespace ZEL::PX3
