/*
 * Starts operations for clients, lets equal requests share one running operation and passes its
 * messages on. startOperation() either joins the client to an entry of m_running or starts a new
 * operation with the manager as a listener. onOperationMessage() then informs the registered
 * clients and moves an ended entry to m_finished, while abortAll() requests the end of everything,
 * waits for those moves and disables the manager. One mutex guards the maps, the clients and the
 * enabled flag.
 */
#include "engine/OperationManager.h"

#include "engine/Operation2.h"

#include <chrono>
#include <thread>
#include <vector>

namespace ZEL::PX3 {

OperationManager& OperationManager::instance()
{
    static OperationManager manager;
    return manager;
}

OperationManager::~OperationManager()
{
    abortAll();
}

void OperationManager::enable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_enabled = true;
}

bool OperationManager::isEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_enabled;
}

bool OperationManager::addClient(Client* client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return client != nullptr && m_clients.insert(client).second;
}

bool OperationManager::removeClient(Client* client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clients.erase(client) != 0;
}

bool OperationManager::hasClient(Client* client) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clients.count(client) != 0;
}

std::int32_t OperationManager::startOperation(Client* client, const OperationDefinition& definition, std::uint32_t& id)
{
    if (!isEnabled())
        return 3;
    if (client == nullptr)
        return 2;
    // Created before the search, since isSameAs() needs a complete object to compare; it is
    // dropped again when an equal operation is already running.
    std::shared_ptr<Operation2> operation = definition.create();
    if (!operation)
        return 2;

    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [runningId, entry] : m_running) {
        if (!entry.operation->isSameAs(*operation))
            continue;
        // A client that already belongs to this operation gets 3 and no second listener.
        if (!entry.clients.insert(client).second)
            return 3;
        id = runningId;
        // The joining client hears the running operation from now on.
        if (m_clients.count(client) == 0) {
            const tOperationInfo info{runningId, entry.operation->kind()};
            entry.operation->addListener(client, [client, info](std::int32_t m, std::int32_t v, const auto& d) {
                client->onOperation2Message(info, m, v, d);
            });
        }
        return 0;
    }
    if (operation->state() == Operation2::Failed)
        return 3;
    if (operation->state() != Operation2::Idle)
        return 5;
    const tOperationInfo info{operation->id(), operation->kind()};
    // A registered client is reached through the manager's own listener below; a listener of its
    // own would bring it each message twice.
    if (m_clients.count(client) == 0)
        operation->addListener(client, [client, info](std::int32_t m, std::int32_t v, const auto& d) {
            client->onOperation2Message(info, m, v, d);
        });
    operation->addListener(this, [this, info](std::int32_t m, std::int32_t v, const auto& d) {
        onOperationMessage(info, m, v, d);
    });
    operation->setState(Operation2::Scheduled);
    operation->postStart();
    // The strand may already be at work, but its messages wait in onOperationMessage() for the
    // lock held here, so they find this entry.
    m_running.emplace(operation->id(), Entry{operation, {client}});
    id = operation->id();
    return 0;
}

void OperationManager::onOperationMessage(const tOperationInfo& info, std::int32_t message, std::int32_t value,
    const std::shared_ptr<ZEL::PA::MessageData>& data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_running.find(info.id);
    if (found == m_running.end())
        return;
    // Called with m_mutex held, which is not recursive: a registered client must not call the
    // manager's locking methods from here.
    for (Client* client : m_clients)
        client->onOperation2Message(info, message, value, data);
    // Message 4 comes from fail(), message 0 carries a state as its value. The outcome messages 2
    // and 3 leave the entry where it is.
    if (message == 4 || (message == 0 && value == 0)) {
        // The removal is only posted, so the listener loop that led here is not disturbed.
        found->second.operation->removeListener(this);
        m_finished.insert(*found);
        m_running.erase(found);
    }
}

void OperationManager::abortAll()
{
    std::vector<std::shared_ptr<Operation2>> running;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After an earlier abortAll() the destructor's call ends here.
        if (!m_enabled)
            return;
        for (const auto& [id, entry] : m_running)
            running.push_back(entry.operation);
    }
    for (const auto& operation : running)
        operation->abort(false);
    // Operations leave the running entries when they end, on their strands.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The lock has to be free between checks, because onOperationMessage() needs it to move the
    // entries. What still runs after 30 seconds is treated as stuck.
    while (runningCount() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
    std::map<std::uint32_t, Entry> finished;
    std::map<std::uint32_t, Entry> stuck;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        finished.swap(m_finished);
        stuck.swap(m_running);
        m_clients.clear();
        m_enabled = false;
    }
    // Dropped outside the lock: a task that detaches takes the scheduler's mutex.
    for (auto& [id, entry] : finished)
        entry.operation->Task::detach();
    for (auto& [id, entry] : stuck)
        entry.operation->Task::detach();
}

std::size_t OperationManager::runningCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running.size();
}

std::size_t OperationManager::finishedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished.size();
}

} // namespace ZEL::PX3
