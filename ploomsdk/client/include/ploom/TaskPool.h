#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ploom {

// The client's worker threads. A job never waits for another: when no worker is idle a new one is
// started, so the pool grows to the largest number of requests in flight at once and keeps those
// threads for the next requests instead of starting one per request. A job runs once, on a worker
// or on a thread that would otherwise only wait for it (see TaskFuture). The destructor waits for
// the jobs that are running and stops the workers.
class TaskPool {
public:
    // One job: its work, then the publication of its result, which may wake whoever waits for it.
    class Job {
    public:
        virtual ~Job() = default;
        // True for the one caller that may run the job.
        bool claim() { return !m_claimed.exchange(true, std::memory_order_acq_rel); }
        bool claimed() const { return m_claimed.load(std::memory_order_acquire); }
        void run()
        {
            execute();
            publish();
        }

    private:
        virtual void execute() = 0; // never throws: a failure is the result
        virtual void publish() = 0;
        friend class TaskPool;

        std::atomic<bool> m_claimed{false};
    };

    TaskPool() = default;
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Throws std::system_error when no thread can be started.
    void post(std::shared_ptr<Job> job);
    // The number of worker threads started so far.
    std::size_t workers();

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_jobs;
    std::vector<std::thread> m_workers;
    std::size_t m_idle = 0; // workers that look at the queue before they sleep again
    bool m_stopping = false;
};

} // namespace ploom
