// The client's worker pool and the futures of its jobs.
#include "ploom/Task.h"
#include "ploom/TaskPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace {

// A job that runs a function and gives the id of the thread it ran on.
class ThreadJob final : public ploom::TaskPool::Job {
public:
    explicit ThreadJob(std::function<void()> work = [] {})
        : m_work(std::move(work)) {}
    std::future<std::thread::id> future() { return m_promise.get_future(); }

private:
    void execute() override
    {
        m_work();
        m_ranOn = std::this_thread::get_id();
    }
    void publish() override { m_promise.set_value(m_ranOn); }

    std::function<void()> m_work;
    std::thread::id m_ranOn;
    std::promise<std::thread::id> m_promise;
};

TEST(TaskPool, RequestsOneAfterAnotherShareOneWorker)
{
    ploom::TaskPool pool;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 200; ++i) {
        auto job = std::make_shared<ThreadJob>();
        auto ranOn = job->future();
        pool.post(job);
        threads.insert(ranOn.get()); // waits without taking the job over
    }
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    EXPECT_EQ(pool.workers(), 1u);
}

TEST(TaskPool, JobsInFlightNeverWaitForEachOther)
{
    // Each job waits until all have started: with a worker fewer than jobs this would never end.
    constexpr int kJobs = 6;
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    auto meet = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        ++started;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return started == kJobs; });
    };
    ploom::TaskPool pool;
    std::vector<std::future<std::thread::id>> ranOn;
    for (int i = 0; i < kJobs; ++i) {
        auto job = std::make_shared<ThreadJob>(meet);
        ranOn.push_back(job->future());
        pool.post(job);
    }
    std::set<std::thread::id> threads;
    for (auto& future : ranOn)
        threads.insert(future.get());
    EXPECT_EQ(started, kJobs);
    EXPECT_EQ(threads.size(), std::size_t(kJobs));
}

TEST(TaskPool, AReaderRunsAJobThatNoWorkerBegan)
{
    // Not posted at all: only the reader can run it, once, on its own thread.
    int runs = 0;
    auto job = std::make_shared<ThreadJob>([&] { ++runs; });
    ploom::TaskFuture<std::thread::id> future(job->future(), job);
    EXPECT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "a bounded wait runs nothing";
    EXPECT_EQ(future.get(), std::this_thread::get_id());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(job->claim());

    // Dropped unread, it runs as well: a dropped request still ends before the drop returns.
    int dropped = 0;
    {
        auto other = std::make_shared<ThreadJob>([&] { ++dropped; });
        ploom::TaskFuture<std::thread::id> unread(other->future(), other);
    }
    EXPECT_EQ(dropped, 1);
}

TEST(TaskPool, StoppingWaitsForTheJobInFlight)
{
    std::promise<void> entered;
    bool finished = false;
    {
        ploom::TaskPool pool;
        pool.post(std::make_shared<ThreadJob>([&] {
            entered.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished = true;
        }));
        entered.get_future().wait();
    }
    EXPECT_TRUE(finished);
}

} // namespace
