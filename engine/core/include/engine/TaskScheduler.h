#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/io_context_strand.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace ZEL::PX3 {

class Task;

// The engine's worker pool: one I/O context run by up to `workerLimit` threads named
// "PX3 TaskScheduler Worker". It starts with one worker and grows by one per attached task up to
// the limit; workers stop only when the scheduler is stopped. One per process.
class TaskScheduler {
public:
    static TaskScheduler& instance();

    // False when it still runs. Otherwise sets the limit, makes the work guard and the first worker.
    bool start(unsigned workerLimit);
    bool isRunning() const;
    // When it runs and no task is attached: releases the work guard, joins the workers and readies
    // the context for another start; true when it stopped.
    bool stop();
    // Joins every worker and empties the list; from a worker itself this throws std::system_error
    // (resource deadlock would occur).
    void joinWorkers();

    std::size_t workerCount() const;
    std::size_t attachedCount() const;
    boost::asio::io_context& context() { return m_context; }

private:
    friend class Task;
    TaskScheduler() = default;
    ~TaskScheduler();

    bool attach(Task& task);
    void detach(Task& task);
    void startWorker();
    void runWorker();

    mutable std::mutex m_mutex;
    unsigned m_workerLimit = 4;
    boost::asio::io_context m_context;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    std::vector<std::thread> m_workers;
    std::set<Task*> m_tasks;
};

// Work that runs on the scheduler's threads through a strand of its own. Ids count from 1.
class Task {
public:
    Task();
    virtual ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    std::uint32_t id() const { return m_id; }

    // False when the scheduler does not run or the task is attached already.
    virtual bool attach();
    virtual void detach();
    bool isAttached() const { return m_scheduler != nullptr; }

    // Valid while attached.
    const std::shared_ptr<boost::asio::io_context::strand>& strand() const { return m_strand; }

private:
    static std::atomic<std::uint32_t> s_nextId;

    const std::uint32_t m_id;
    TaskScheduler* m_scheduler = nullptr;
    std::shared_ptr<boost::asio::io_context::strand> m_strand;
};

} // namespace ZEL::PX3
