#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace zel::cloud::client {

// The facade's running service tasks, so that all of them can be cancelled when the client
// quits. A task's own mutex may be held while the registry's is taken, never the reverse; the
// registry's mutex is never held while a task is cancelled.
class TaskRegistry {
public:
    // Registers a started task; its entry goes away when the task ends (at once when it has
    // ended already). Throws std::invalid_argument, registering nothing, for a task that has an
    // on-done callback already.
    template <typename Task>
    void add(const std::shared_ptr<Task>& task)
    {
        if (task->hasOnDoneCallback())
            throw std::invalid_argument("Task must not have an onDoneCallback.");
        const std::uint32_t id = append([task] { task->cancel(); });
        task->setOnDoneCallback([this, id] { remove(id); });
    }

    void remove(std::uint32_t id);
    // Cancels every registered task, in the order of registration, and empties the registry.
    void cancelAll();

    // The number of registered tasks.
    std::size_t size() const;
    // The id the last registration took; ids are never reused.
    std::uint32_t lastId() const;

private:
    struct Entry {
        std::uint32_t id;
        std::function<void()> cancel;
    };

    std::uint32_t append(std::function<void()> cancel);

    mutable std::mutex m_mutex;
    std::uint32_t m_counter = 0;
    std::vector<Entry> m_entries;
};

} // namespace zel::cloud::client
