#pragma once

#include "ploom/TaskPool.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>

namespace ploom {

// The future of one daemon request. It behaves like that of std::async: reading it blocks until the
// request has finished and then gives the result or throws what the request raised; dropping (or
// replacing) it while the request is unfinished waits for the request. A request that no worker
// has begun yet when its result is read (or waited for without a limit) runs on the reading
// thread, which would only wait otherwise. Moved, never copied.
template <typename T>
class TaskFuture {
public:
    TaskFuture() = default;
    TaskFuture(std::future<T> future, std::shared_ptr<TaskPool::Job> job = nullptr)
        : m_future(std::move(future))
        , m_job(std::move(job))
    {
    }
    TaskFuture(TaskFuture&&) noexcept = default;
    TaskFuture& operator=(TaskFuture&& other) noexcept
    {
        if (this != &other) {
            finish();
            m_future = std::move(other.m_future);
            m_job = std::move(other.m_job);
        }
        return *this;
    }
    ~TaskFuture() { finish(); }

    T get()
    {
        help();
        return m_future.get();
    }
    bool valid() const noexcept { return m_future.valid(); }
    void wait()
    {
        help();
        m_future.wait();
    }
    template <typename Rep, typename Period>
    std::future_status wait_for(const std::chrono::duration<Rep, Period>& timeout) const
    {
        return m_future.wait_for(timeout);
    }
    template <typename Clock, typename Duration>
    std::future_status wait_until(const std::chrono::time_point<Clock, Duration>& deadline) const
    {
        return m_future.wait_until(deadline);
    }

private:
    void help() noexcept
    {
        if (m_job && m_job->claim())
            m_job->run();
        m_job.reset();
    }
    void finish() noexcept
    {
        if (!m_future.valid())
            return;
        help();
        m_future.wait();
    }

    std::future<T> m_future;
    std::shared_ptr<TaskPool::Job> m_job;
};

// The handle of one daemon request. Moved, never copied.
template <typename T>
struct Task {
    std::uint64_t taskId = 0; // the task id of the request's header
    TaskFuture<T> future;
};

} // namespace ploom
