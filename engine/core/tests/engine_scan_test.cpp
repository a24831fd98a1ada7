#include "EngineFixture.h"

#include "engine/ProductScan.h"

#include <CatalogueFiles.h>
#include <productdb/infodb/ProductInfoDB.h>

#include "testsupport/WaitUntil.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace ZEL::PX3;
using namespace ZEL::PA;
using engine_test::EngineTest;

namespace {

// Bounded wait for what the engine does just after a finish has been reported.
bool becomesTrue(const std::function<bool()>& condition)
{
    return zel::test::waitUntil(condition, std::chrono::seconds(10));
}

struct Listener : ClientBase {
    struct Event {
        std::uint32_t message;
        eError error;
        std::string text;
    };
    void onOperationEvent(const tOperationStatus& status, eError error, const OperationData& data) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back({status.message, error, data.text});
    }
    // Pumps until the scan's finish arrived; its error, or -1 after 10 s.
    int finished()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            ZEL::PA::pumpNotifications();
            std::lock_guard<std::mutex> lock(mutex);
            if (!events.empty() && events.back().message == MessageFinished)
                return events.back().error;
        }
        return -1;
    }
    std::mutex mutex;
    std::vector<Event> events;
};

// Runs until released or aborted, so that a kind stays taken.
class HeldOperation : public Operation {
public:
    using Operation::Operation;
    ~HeldOperation() override
    {
        m_release = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    eError startImpl() override
    {
        m_thread = std::thread([this] {
            zel::test::waitUntil([this] { return m_release || state() == AbortRequested; });
            finish(ERROR_OPERATION_ABORT, OperationData());
        });
        return ERROR_NO_ERROR;
    }

private:
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

const productdb_fixtures::Catalogue& catalogue()
{
    static const auto generated = productdb_fixtures::generateCatalogue({20261227, 300});
    return generated;
}

// The catalogue as one file per record in a folder of the system root.
std::vector<ZEL::GP::Path> writeFolder(const std::string& windowsFolder)
{
    ZEL::GP::Path folder;
    folder.setDirectory(windowsFolder);
    return productdb_fixtures::writeRecordFiles(catalogue(), folder);
}

std::size_t knownRecords()
{
    return Engine::instance().productInfoDB()->size();
}

class ScanTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_EQ(initializeCommunicator(), ERROR_NO_ERROR);
    }
    void TearDown() override
    {
        Engine::instance().abortAllOperations(true);
        EngineTest::TearDown();
    }
};

} // namespace

TEST_F(EngineTest, ScanStartsAreRefusedInOrderOfTheirChecks)
{
    Engine& engine = Engine::instance();
    std::uint32_t id = 0;
    // Not initialised: every start answers 3.
    EXPECT_EQ(engine.startCompleteScan(nullptr, id, false), ERROR_NOT_INITIALIZED);
    EXPECT_EQ(engine.startLoadProductInfos(nullptr, id, false), ERROR_NOT_INITIALIZED);
    EXPECT_EQ(engine.startProductScan(nullptr, id, SNPID(0), AfterScanNothing, false), ERROR_NOT_INITIALIZED);
    ASSERT_EQ(initializeCommunicator(), ERROR_NO_ERROR);

    struct Row {
        const char* what;
        std::function<void()> before;
        std::function<eError()> start;
        eError expected;
        std::function<void()> after;
    };
    const zel::commons::UPID upid = zel::commons::UPID::random();
    std::uint32_t unused = 0;
    const Row rows[] = {
        {"product scan by number before any load", [] {},
            [&] { return engine.startProductScan(nullptr, id, SNPID(5), AfterScanNothing, false); }, ERROR_INVALID_REQUEST,
            [] {}},
        {"product scan by UPID before any load", [] {},
            [&] { return engine.startProductScan(nullptr, id, upid, AfterScanNothing, false); }, ERROR_INVALID_REQUEST,
            [] {}},
        // A product query holding the lock shared keeps every scan out.
        {"complete scan while a query holds the lock", [&] { ASSERT_TRUE(engine.productLock.lockShared(false)); },
            [&] { return engine.startCompleteScan(nullptr, id, false); }, ERROR_ENGINE_BUSY,
            [&] { engine.productLock.unlockShared(); }},
        // The kind is taken by an operation that holds no lock: the lock was taken and must be freed.
        {"complete scan while another of its kind runs",
            [&] { ASSERT_EQ(engine.startOperation(nullptr, std::make_unique<HeldOperation>(engine, 3), unused, false),
                      ERROR_NO_ERROR); },
            [&] { return engine.startCompleteScan(nullptr, id, false); }, ERROR_OPERATION_RUNNING,
            [&] { engine.abortOperation(3, true); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.before();
        id = 0;
        EXPECT_EQ(row.start(), row.expected);
        EXPECT_EQ(id, 0u);
        row.after();
        // Whatever refused the start, the lock is free again afterwards.
        EXPECT_TRUE(SharedSpinLock::Guard(engine.productLock, true, false).owns());
    }
}

TEST_F(ScanTest, ALoadOfAFolderReadsItsFilesAndAFileOnlyThatFile)
{
    const auto files = writeFolder("C:\\Catalogue");
    ASSERT_EQ(files.size(), catalogue().records.size());
    Listener listener;
    EXPECT_EQ(startLoadProductInfos(&listener, files[7].fullText, true), ERROR_NO_ERROR);
    EXPECT_EQ(knownRecords(), 1u);
    EXPECT_TRUE(Engine::instance().productInfosLoaded);

    EXPECT_EQ(startLoadProductInfos(&listener, "C:\\Catalogue", false), ERROR_NO_ERROR);
    EXPECT_EQ(listener.finished(), ERROR_NO_ERROR);
    EXPECT_EQ(knownRecords(), catalogue().records.size());
    // No progress for a load: its only message is the finish.
    for (const auto& event : listener.events)
        EXPECT_EQ(event.message, MessageFinished);
}

TEST_F(ScanTest, AScanHoldsTheLockUntilItsFinishAndRefusesAnotherScan)
{
    writeFolder("C:\\Catalogue");
    Engine& engine = Engine::instance();
    Listener listener;
    ASSERT_EQ(startLoadProductInfos(&listener, "C:\\Catalogue", false), ERROR_NO_ERROR);
    // The lock answers before the one-per-kind rule: 11, not 21.
    std::uint32_t id = 0;
    EXPECT_EQ(engine.startCompleteScan(nullptr, id, false), ERROR_ENGINE_BUSY);
    EXPECT_EQ(engine.startLoadProductInfos(nullptr, id, false), ERROR_ENGINE_BUSY);
    EXPECT_FALSE(engine.productLock.lockShared(false));
    EXPECT_EQ(listener.finished(), ERROR_NO_ERROR);
    // The finish reaches the listener first; the lock is given back right after the finishing work.
    EXPECT_TRUE(becomesTrue([&] { return SharedSpinLock::Guard(engine.productLock, false, false).owns(); }));
}

TEST_F(ScanTest, AnAbortedLoadFinishesWith23AndStillCountsAsLoaded)
{
    writeFolder("C:\\Catalogue");
    Engine& engine = Engine::instance();
    Listener listener;
    ASSERT_EQ(startLoadProductInfos(&listener, "C:\\Catalogue", false), ERROR_NO_ERROR);
    // Hundreds of files take far longer than this call to reach the abort check.
    EXPECT_EQ(engine.abortOperation(1, false), ERROR_NO_ERROR);
    EXPECT_EQ(listener.finished(), ERROR_OPERATION_ABORT);
    // The finish reaches the listener before the engine's finishing work marks the load and gives
    // the lock back.
    EXPECT_TRUE(becomesTrue([&] { return engine.productInfosLoaded.load(); }));
    EXPECT_TRUE(becomesTrue([&] { return SharedSpinLock::Guard(engine.productLock, false, false).owns(); }));
    std::uint32_t id = 0;
    EXPECT_EQ(engine.startProductScan(nullptr, id, SNPID(0), AfterScanNothing, true), ERROR_NO_ERROR);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(becomesTrue([&] { return engine.productsScanned.load(); }));
}

TEST_F(ScanTest, EveryScanKindRunsThroughTheCommunicatorWithWait)
{
    writeFolder("C:\\Catalogue");
    Engine& engine = Engine::instance();
    Listener listener;
    struct Row {
        const char* what;
        std::function<eError()> start;
    };
    const Row rows[] = {
        {"load from a folder", [&] { return startLoadProductInfos(&listener, "C:\\Catalogue", true); }},
        {"load of the engine's own files", [&] { return startLoadProductInfos(&listener, true); }},
        {"product scan of all", [&] { return startProductScan(&listener, SNPID(0), AfterScanNothing, true); }},
        {"product scan of one number", [&] { return startProductScan(&listener, SNPID(17), AfterScanResourceScan, true); }},
        {"product scan of one UPID",
            [&] { return startProductScan(&listener, zel::commons::UPID::random(), AfterScanNothing, true); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.start(), ERROR_NO_ERROR);
        EXPECT_TRUE(SharedSpinLock::Guard(engine.productLock, true, false).owns());
    }
    std::uint32_t id = 0;
    EXPECT_EQ(engine.startCompleteScan(nullptr, id, true), ERROR_NO_ERROR);
    EXPECT_TRUE(engine.productInfosLoaded);
    EXPECT_TRUE(engine.productsScanned);
    // A folder named by a path that does not exist is an empty load, not a failure.
    EXPECT_EQ(startLoadProductInfos(&listener, "C:\\Nowhere\\At\\All", true), ERROR_NO_ERROR);
}

TEST(EngineFixtureProgram, WritesAWholeMachineIntoTheRootItIsGiven)
{
    const zel::test::TempDir root;
    const std::string command = std::string(ENGINE_FIXTURE_PROGRAM) + " --root " + root.path() + " --installed 6 --known 4 --seed 7 2>&1";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, child) != nullptr)
        output += buffer;
    EXPECT_EQ(::pclose(child), 0) << output;
    EXPECT_NE(output.find("records 10, installed 6,"), std::string::npos) << output;
    // A count that is no number is refused with the usage line, before anything is written.
    const std::string refused = std::string(ENGINE_FIXTURE_PROGRAM) + " --root " + root.path() + " --installed x";
    EXPECT_EQ(WEXITSTATUS(std::system((refused + " 2>/dev/null").c_str())), 2);
}

namespace {

// An engine whose folders cannot be asked for without an exception, as a faulty reader would throw.
struct ThrowingEngine : EngineBase, EngineServices {
    bool getPath(std::int32_t, ZEL::GP::Path&, bool) override { throw std::runtime_error("no folders today"); }
    const zel::commons::VersionNumber& engineVersion() const override { return version; }
    void scanMonolith(const ZEL::GP::Path&) override {}
    zel::commons::VersionNumber version = zel::commons::VersionNumber::fromString("0.11.16");
};

} // namespace

TEST_F(EngineTest, AnExceptionOnTheScanThreadFinishesTheScanWith22)
{
    ThrowingEngine engine;
    std::recursive_mutex mutex;
    auto scan = std::make_unique<ProductScan>(engine, ProductScan::CompleteScan,
        std::make_shared<ProductInfoDB>(engine), nullptr, mutex, std::string(),
        std::string(), SNPID(), false);
    std::uint32_t id = 0;
    EXPECT_EQ(engine.startOperation(nullptr, std::move(scan), id, true), ERROR_OPERATION_FAILED);
    EXPECT_EQ(engine.runningOperations(), 0u);
}
