/*
 * Checks how the engine runs operations: one at a time per kind, with or without waiting, aborted
 * singly or together. startOperation() takes ownership and calls startImpl(), whose thread later
 * reports through finish(); the engine then informs the client and keeps the finished operation as
 * the retired one until the next finish. Tests hold raw pointers to operations they have handed
 * over, and these stay valid only as long as that rule keeps the object alive.
 */
#include "EngineFixture.h"

#include "testsupport/WaitUntil.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace ZEL::PX3;
using engine_test::EngineTest;
using ZEL::PA::eError;

namespace {

// Carries on counting through all tests, so a test compares it with a value taken earlier, not
// with zero.
std::atomic<int> g_destroyed{0};

// An operation of the older family whose thread runs until it is aborted or released.
class TestOperation : public Operation {
public:
    TestOperation(EngineBase& engine, std::int32_t kind, std::int32_t result = 0)
        : Operation(engine, kind)
        , m_result(result)
    {
    }
    // Releases before joining, because the thread may still be waiting for that flag. An operation
    // that was refused never got a thread, hence the joinable() check. finish() runs on this very
    // thread, so destroying the object inside that call would make the thread join itself; keeping
    // the finished one as retired avoids this.
    ~TestOperation() override
    {
        m_release = true;
        if (m_thread.joinable())
            m_thread.join();
        ++g_destroyed;
    }
    eError startImpl() override
    {
        m_thread = std::thread([this] {
            zel::test::waitUntil([this] { return m_release || state() == AbortRequested; });
            // An abort takes precedence over the prepared result.
            finish(state() == AbortRequested ? ZEL::PA::ERROR_OPERATION_ABORT : m_result,
                ZEL::PA::OperationData(m_result, "done"));
        });
        return ZEL::PA::ERROR_NO_ERROR;
    }
    // May be called before the start too; the thread then finishes straight away.
    void release() { m_release = true; }

private:
    std::int32_t m_result;
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

// Fails in startImpl(), so the engine has to hand back that error and must not count the operation
// as running.
class Refusing : public Operation {
public:
    using Operation::Operation;
    eError startImpl() override { return ZEL::PA::ERROR_ENGINE_BUSY; }
};

struct Listener : ZEL::PA::ClientBase {
    void onOperationEvent(const ZEL::PA::tOperationStatus& status, eError error, const ZEL::PA::OperationData&) override
    {
        // Events can arrive on the thread of an operation while the test reads the list.
        std::lock_guard<std::mutex> lock(mutex);
        events.emplace_back(status.message, error);
    }
    std::mutex mutex;
    std::vector<std::pair<std::uint32_t, eError>> events;
};

} // namespace

TEST_F(EngineTest, OlderOperationsRunOncePerKindAndRetireAtTheNextFinish)
{
    Engine& engine = Engine::instance();
    Listener listener;
    std::uint32_t id = 0;
    auto first = std::make_unique<TestOperation>(engine, 9);
    TestOperation* running = first.get();
    ASSERT_EQ(engine.startOperation(&listener, std::move(first), id, false), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_GE(id, 10000u);
    EXPECT_EQ(engine.findOperationOfKind(9), running);
    std::uint32_t other = 0;
    EXPECT_EQ(engine.startOperation(&listener, std::make_unique<TestOperation>(engine, 9), other, false),
        ZEL::PA::ERROR_OPERATION_RUNNING);
    EXPECT_EQ(engine.startOperation(&listener, std::make_unique<Refusing>(engine, 8), other, false), ZEL::PA::ERROR_ENGINE_BUSY);
    EXPECT_EQ(engine.runningOperations(), 1u);

    // Taken after the refusals, since the refused TestOperation has been destroyed and counted as
    // well.
    const int destroyedBefore = g_destroyed;
    running->release();
    ASSERT_TRUE(zel::test::waitUntil([&] { return engine.runningOperations() == 0; }));
    EXPECT_EQ(g_destroyed, destroyedBefore); // the finished one is kept as the retired one

    // waiting gives the result; the next finish destroys the retired one
    auto second = std::make_unique<TestOperation>(engine, 9, ZEL::PA::ERROR_DOES_NOT_EXIST);
    // Released beforehand, because the waiting start below returns only when the operation has
    // finished.
    second->release();
    EXPECT_EQ(engine.startOperation(&listener, std::move(second), id, true), ZEL::PA::ERROR_DOES_NOT_EXIST);
    // Exactly one more: the second finish destroyed the first operation, and the second is now the
    // retired one.
    EXPECT_EQ(g_destroyed, destroyedBefore + 1);
    std::lock_guard<std::mutex> lock(listener.mutex);
    // One event per finished operation; the two refused starts sent none.
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[1], std::make_pair(3u, ZEL::PA::ERROR_DOES_NOT_EXIST));
}

TEST_F(EngineTest, AbortByKindAndAbortAll)
{
    Engine& engine = Engine::instance();
    Listener listener;
    std::uint32_t id = 0;
    auto scan = std::make_unique<TestOperation>(engine, 3);
    TestOperation* raw = scan.get();
    ASSERT_EQ(engine.startOperation(&listener, std::move(scan), id, false), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(engine.abortOperation(5, true), ZEL::PA::ERROR_NO_ERROR); // none of that kind
    EXPECT_EQ(engine.abortOperation(3, true), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(raw->state(), Operation::Finished); // alive as the retired one

    for (std::int32_t kind : {1, 2, 3})
        ASSERT_EQ(engine.startOperation(&listener, std::make_unique<TestOperation>(engine, kind), id, false),
            ZEL::PA::ERROR_NO_ERROR);
    // kind 0 does not wait, whatever the flag says
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.abortOperation(0, true), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));
    for (std::int32_t kind : {4, 5, 6})
        ASSERT_EQ(engine.startOperation(&listener, std::make_unique<TestOperation>(engine, kind), id, false),
            ZEL::PA::ERROR_NO_ERROR);
    // Runs on a thread of its own, so that an abort that hangs is reported after five seconds.
    auto done = std::async(std::launch::async, [&engine] { return engine.abortAllOperations(true); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(done.get(), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(engine.runningOperations(), 0u);
}

TEST_F(EngineTest, AFinishedScanClearsTheProductLockAndBroadcasts)
{
    Engine& engine = Engine::instance();
    engine.productInfosLoaded = false;
    engine.productsScanned = false;
    struct Broadcasts : ZEL::PA::ClientBase {
        void onNotification(std::uint32_t kind, const ZEL::PA::NotificationData&) override { kinds.push_back(kind); }
        void onOperationEvent(const ZEL::PA::tOperationStatus&, eError, const ZEL::PA::OperationData&) override {}
        std::vector<std::uint32_t> kinds;
    } clients;
    engine.addClient(&clients);
    ASSERT_TRUE(engine.productLock.lockExclusive(false)); // as the scan's start takes it
    std::uint32_t id = 0;
    auto scan = std::make_unique<TestOperation>(engine, 2, ZEL::PA::ERROR_UNKNOWN);
    scan->release();
    // Without a client of its own the scan still reaches the registered ones through the
    // broadcast.
    EXPECT_EQ(engine.startOperation(nullptr, std::move(scan), id, true), ZEL::PA::ERROR_UNKNOWN);
    EXPECT_TRUE(engine.productsScanned); // whatever the result
    EXPECT_FALSE(engine.productInfosLoaded);
    EXPECT_EQ(clients.kinds, std::vector<std::uint32_t>{4});
    // This thread took the lock and never gave it back, so the guard can own it only if the finish
    // of the scan released it.
    EXPECT_TRUE(SharedSpinLock::Guard(engine.productLock, true, false).owns());
    engine.removeClient(&clients);
    // The flag belongs to the shared engine, so it is put back for whatever runs next.
    engine.productsScanned = false;
}
