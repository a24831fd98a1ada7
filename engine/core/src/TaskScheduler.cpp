/*
 * Runs one process-wide asio io_context on a small set of threads and keeps a register of the
 * tasks that use it. A work guard held from start() to stop() keeps idle threads inside run(). A
 * Task attaches itself, gets its own strand on that context, and must detach before stop() will
 * succeed. m_mutex guards the work guard, the thread list and the task set.
 */
#include "engine/TaskScheduler.h"

#include <oslayer/Threads.h>

#include <system_error>

namespace ZEL::PX3 {

TaskScheduler& TaskScheduler::instance()
{
    static TaskScheduler scheduler;
    return scheduler;
}

TaskScheduler::~TaskScheduler()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stopping the context makes run() return without the handlers still queued;
        // TaskScheduler::stop() lets them finish first.
        m_work.reset();
        m_context.stop();
    }
    joinWorkers();
}

bool TaskScheduler::start(unsigned workerLimit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_work)
        return false;
    m_workerLimit = workerLimit;
    m_work.emplace(boost::asio::make_work_guard(m_context));
    startWorker();
    return true;
}

bool TaskScheduler::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_work.has_value();
}

bool TaskScheduler::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_work || !m_tasks.empty())
            return false;
        m_work.reset();
    }
    joinWorkers();
    // A context whose run() ran out of work stays stopped; without restart() the workers of a
    // later start() would return at once.
    m_context.restart();
    return true;
}

void TaskScheduler::joinWorkers()
{
    // Joined outside the lock, because a handler still running may call attach() or detach(),
    // which need m_mutex.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& worker : m_workers)
            if (worker.get_id() == std::this_thread::get_id())
                throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        workers.swap(m_workers);
    }
    for (auto& worker : workers)
        worker.join();
}

std::size_t TaskScheduler::workerCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workers.size();
}

std::size_t TaskScheduler::attachedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tasks.size();
}

void TaskScheduler::startWorker()
{
    m_workers.emplace_back([this] { runWorker(); });
}

void TaskScheduler::runWorker()
{
    zel::os::setCurrentThreadName("PX3 TaskScheduler Worker");
    for (;;) {
        try {
            m_context.run();
            return;
        } catch (const std::exception&) {
            // A task's failure must not take the worker with it: run the loop again.
        }
    }
}

bool TaskScheduler::attach(Task& task)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_work || !m_tasks.insert(&task).second)
        return false;
    // With a limit of 3, start() makes the first thread, two attaches add the others and a third
    // adds none.
    if (m_workers.size() < m_workerLimit)
        startWorker();
    return true;
}

void TaskScheduler::detach(Task& task)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.erase(&task);
}

std::atomic<std::uint32_t> Task::s_nextId{1};

Task::Task()
    : m_id(s_nextId.fetch_add(1)) {}

Task::~Task()
{
    Task::detach();
}

bool Task::attach()
{
    TaskScheduler& scheduler = TaskScheduler::instance();
    if (m_scheduler != nullptr || !scheduler.attach(*this)) {
        // A task already attached keeps its strand; an unattached one that the scheduler refused
        // drops its old one.
        if (m_scheduler == nullptr)
            m_strand.reset();
        return false;
    }
    m_scheduler = &scheduler;
    m_strand = std::make_shared<boost::asio::io_context::strand>(scheduler.context());
    return true;
}

void Task::detach()
{
    if (m_scheduler == nullptr)
        return;
    m_scheduler->detach(*this);
    m_scheduler = nullptr;
}

} // namespace ZEL::PX3
