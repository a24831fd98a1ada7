#include "engine/OperationManager.h"

namespace ZEL::PX3 {

OperationManager& OperationManager::instance()
{
    static OperationManager manager;
    return manager;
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

void OperationManager::abortAll()
{
    // No operation of the newer family runs yet.
}

} // namespace ZEL::PX3
