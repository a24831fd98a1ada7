/*
 * Keeps a mutex-guarded list of cancel functions under rising ids, the first being 1. An entry
 * leaves through remove when its task is done, or through cancelAll.
 */
#include "TaskRegistry.h"

#include <algorithm>

namespace zel::cloud::client {

std::uint32_t TaskRegistry::append(std::function<void()> cancel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint32_t id = ++m_counter;
    m_entries.push_back(Entry{id, std::move(cancel)});
    return id;
}

void TaskRegistry::remove(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An id that is gone already, as after cancelAll, matches nothing and is ignored.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; }),
        m_entries.end());
}

void TaskRegistry::cancelAll()
{
    std::vector<Entry> running;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken out before cancelling: a cancelled task may run its on-done callback, which calls
        // remove and would lock the mutex a second time.
        running.swap(m_entries);
    }
    for (Entry& entry : running)
        entry.cancel();
}

std::size_t TaskRegistry::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

std::uint32_t TaskRegistry::lastId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counter;
}

} // namespace zel::cloud::client
