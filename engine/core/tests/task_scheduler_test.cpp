/*
 * Drives the process-wide task scheduler through tasks that attach to it, and the shared spin lock
 * through scoped guards. The Scheduler tests share one scheduler instance, so each starts it with
 * its own worker limit, attaches tasks, and relies on the fixture to stop it again. Work reaches a
 * task by being posted to its strand, and results return through futures.
 */
#include "engine/SharedSpinLock.h"
#include "engine/TaskScheduler.h"

#include <oslayer/Threads.h>

#include <boost/asio/post.hpp>

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace ZEL::PX3;

namespace {

class Scheduler : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Tasks go first: stop() returns false while any is attached, and a scheduler left running
        // would make the next test's start() fail.
        tasks.clear();
        TaskScheduler::instance().stop();
    }
    std::vector<std::unique_ptr<Task>> tasks;
};

template <class F>
auto onStrand(Task& task, F work)
{
    // Shared ownership keeps the promise alive after this function returns, since the handler may
    // run later on a worker.
    auto promise = std::make_shared<std::promise<decltype(work())>>();
    auto future = promise->get_future();
    boost::asio::post(*task.strand(), [promise, work] { promise->set_value(work()); });
    return future;
}

} // namespace

TEST_F(Scheduler, GrowsByOneWorkerPerTaskUpToTheLimit)
{
    TaskScheduler& scheduler = TaskScheduler::instance();
    // Stays alive for the whole test, yet never attaches, so it does not hold up the later stop().
    auto early = std::make_unique<Task>();
    EXPECT_FALSE(early->attach()); // not running
    EXPECT_FALSE(early->isAttached());

    ASSERT_TRUE(scheduler.start(4));
    EXPECT_FALSE(scheduler.start(4));
    EXPECT_EQ(scheduler.workerCount(), 1u);
    // start() gives one worker; the first three tasks add one each (1 + 3 = 4), and the last two
    // meet the limit of 4.
    const std::size_t expected[] = {2, 3, 4, 4, 4};
    for (std::size_t count : expected) {
        tasks.push_back(std::make_unique<Task>());
        ASSERT_TRUE(tasks.back()->attach());
        EXPECT_EQ(scheduler.workerCount(), count);
    }
    EXPECT_FALSE(tasks.back()->attach()); // already attached
    EXPECT_TRUE(tasks.back()->isAttached());
    EXPECT_EQ(tasks[1]->id(), tasks[0]->id() + 1);

    EXPECT_FALSE(scheduler.stop()); // tasks still attached keep it running
    tasks.clear();
    EXPECT_TRUE(scheduler.stop());
    EXPECT_EQ(scheduler.workerCount(), 0u);
    EXPECT_TRUE(scheduler.start(4)); // and it starts again
}

TEST_F(Scheduler, WorkersAreNamedAndSurviveAThrowingHandler)
{
    TaskScheduler& scheduler = TaskScheduler::instance();
    // With a limit of 1, the same single worker has to run the throwing handler and the one after
    // it.
    ASSERT_TRUE(scheduler.start(1));
    tasks.push_back(std::make_unique<Task>());
    ASSERT_TRUE(tasks.back()->attach());
    EXPECT_EQ(scheduler.workerCount(), 1u);
    Task& task = *tasks.back();

    // The expected name has 15 characters, the longest Linux keeps for a thread.
    EXPECT_EQ(onStrand(task, [] { return zel::os::currentThreadName(); }).get(), "PX3 TaskSchedul");
    boost::asio::post(*task.strand(), [] { throw std::runtime_error("task failure"); });
    auto after = onStrand(task, [] { return 42; });
    // The bounded wait turns a dead worker into a failure; get() alone would hang.
    ASSERT_EQ(after.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(after.get(), 42);

    // Joining from a worker would make it wait for itself, so the call must throw instead of
    // blocking.
    auto joined = onStrand(task, [&scheduler] {
        try {
            scheduler.joinWorkers();
        } catch (const std::system_error& error) {
            return error.code() == std::errc::resource_deadlock_would_occur;
        }
        return false;
    });
    EXPECT_TRUE(joined.get());
}

TEST(SharedSpinLock, SharedAndExclusiveHolders)
{
    SharedSpinLock lock;
    {
        SharedSpinLock::Guard first(lock, false, false);
        SharedSpinLock::Guard second(lock, false, false);
        EXPECT_TRUE(first && second);
        SharedSpinLock::Guard writer(lock, true, false);
        EXPECT_FALSE(writer);
    }
    {
        // Succeeds only if both shared holds ended with their scope and the refused writer left
        // nothing behind.
        SharedSpinLock::Guard writer(lock, true, false);
        ASSERT_TRUE(writer);
        EXPECT_FALSE(SharedSpinLock::Guard(lock, false, false));
        EXPECT_FALSE(SharedSpinLock::Guard(lock, true, false));
    }
    EXPECT_TRUE(SharedSpinLock::Guard(lock, true, false));

    // A waiting reader gets the lock once the writer lets go.
    ASSERT_TRUE(lock.lockExclusive(false));
    // std::launch::async forces a real second thread; a deferred call would run only inside get()
    // and never contend for the lock.
    auto reader = std::async(std::launch::async, [&lock] { return SharedSpinLock::Guard(lock, false, true).owns(); });
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    lock.unlockExclusive();
    EXPECT_TRUE(reader.get());
}
