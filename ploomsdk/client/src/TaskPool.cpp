#include "ploom/TaskPool.h"

#include <algorithm>

namespace ploom {

TaskPool::~TaskPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void TaskPool::post(std::shared_ptr<Job> job)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Jobs that their readers took over count no more: a worker for each would only grow the pool.
    m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(), [](const auto& queued) { return queued->claimed(); }),
        m_jobs.end());
    m_jobs.push_back(std::move(job));
    if (m_idle >= m_jobs.size()) {
        lock.unlock();
        m_wake.notify_one();
        return;
    }
    try {
        m_workers.emplace_back([this] { work(); });
    } catch (...) {
        m_jobs.pop_back();
        throw;
    }
}

std::size_t TaskPool::workers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workers.size();
}

void TaskPool::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_idle;
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // stopping
        std::shared_ptr<Job> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (!job->claim()) {
            // Its reader runs it (the usual case for a caller that reads the result at once): this
            // worker stays idle and goes back to waiting without letting go of the lock twice.
            if (job.use_count() == 1) {
                lock.unlock();
                job.reset(); // what the job holds goes before the next wait
                lock.lock();
            }
            continue;
        }
        --m_idle;
        lock.unlock();
        job->execute();
        // Idle again before the result is out: the next request of a caller that waited for this
        // one finds this worker instead of starting another.
        lock.lock();
        ++m_idle;
        lock.unlock();
        job->publish();
        job.reset(); // what the job holds goes before the next wait
        lock.lock();
    }
}

} // namespace ploom
