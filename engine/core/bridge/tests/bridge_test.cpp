/*
 * Tests the error names, the Qt logger and the engine bridge, the last with real downloads from a
 * local file server. A listener collects events on the pump thread while the test thread waits on
 * its condition variable, so its mutex guards everything they share. The Bridge fixture brings up
 * the communicator, folders and server, and metalinkOf turns bytes into a served file plus the
 * document that describes it. Other tests run the bridge without an initialised API, or made in
 * memory that is not zero.
 */
#include "EasyPAL.h"
#include "PALLoggerQT.h"
#include "TheRealPAL.h"

#include "EngineFixture.h"

#include <engine/ProgressData.h>
#include <transfers/DownloadManager2.h>

#include <devservice/FileServer.h>

#include <gp/Digest.h>

#include <QString>
#include <QtGlobal>

#include "testsupport/WaitUntil.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <new>
#include <thread>

using namespace zel::cloud::client;
using engine_test::EngineTest;
using ZEL::PA::ClientBase;
using ZEL::PA::OperationData;
using ZEL::PA::tOperationStatus;

// Covers both ends of the table, 0 and 26, the numbers just outside it, -1 and 27, and the three
// reserved places 15 to 17.
TEST(ErrorName, NamesAndInvalidNumbers)
{
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "ERROR_NO_ERROR"},
        {3, "ERROR_NOT_INITIALIZED"},
        {14, "ERROR_INVALID_HNDL"},
        {18, "ERROR_DOES_NOT_EXIST"},
        {26, "ERROR_INSTALL_GENERAL"},
        {15, "INVALID ERROR TYPE"},
        {16, "INVALID ERROR TYPE"},
        {17, "INVALID ERROR TYPE"},
        {27, "INVALID ERROR TYPE"},
        {28, "INVALID ERROR TYPE"},
        {100, "INVALID ERROR TYPE"},
        {-1, "INVALID ERROR TYPE"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(errorName(code), name) << code;
}

namespace {

// Collects what a listener hears on the pump thread.
struct Heard : ClientBase {
    // Unregisters in this destructor's body, while the mutex and the other members still exist; in
    // the base class's destructor they would already be gone.
    ~Heard() override { ZEL::PA::unregisterOperationListener(this); }
    void onOperationEvent(const tOperationStatus& status, eError error, const OperationData& data) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // get gives null when the event carries another type of data. Progress of other phases is
        // ignored, so lastProgress ends with the last count reported in phase 2.
        if (const auto* progress = data.get<tProgressData>(); progress && progress->phase == 2)
            lastProgress = progress->done;
        if (status.message == ZEL::PA::MessageFinished) {
            finished = true;
            result = error;
            if (const auto* done = data.get<ZEL::PA::tDownloadCompletedData>())
                path = done->path.fullText;
            // The waiter wakes but cannot return until this method releases the mutex, so
            // waitFinished comes back only after onEvent has run for the finishing event.
            changed.notify_all();
        }
        // Runs on the pump thread with the mutex held: a callback that waited on this same
        // listener would block itself for good. Set it before the operation starts, since it is
        // read with no other protection against the test thread.
        if (onEvent)
            onEvent(status);
    }
    bool waitFinished(std::chrono::seconds bound = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a finish that came before the wait, which then returns at once, and
        // wake-ups without cause. The result is false when the time runs out.
        return changed.wait_for(lock, bound, [&] { return finished; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    // Starts as an error so that a listener that heard nothing does not look successful.
    eError result = ZEL::PA::ERROR_UNKNOWN;
    std::string path;
    std::uint64_t lastProgress = 0;
    std::function<void(const tOperationStatus&)> onEvent;
};

// The file server of the running test, serving the folder "C:\\src".
zel::devservice::FileServer* g_files = nullptr;

// Writes the bytes as the source file and returns a document with their size, SHA-256 and URL. The
// URL uses what follows the last backslash, so "C:\\src\\big" is served as "big", while name is
// what the download will be called. The source must lie directly in the served folder, and g_files
// must be set, which Bridge::SetUp does.
std::string metalinkOf(const std::string& name, const std::string& bytes, const std::string& windowsSource)
{
    zel::test::putFile(windowsSource, bytes);
    return "<metalink><file name=\"" + name + "\"><size>" + std::to_string(bytes.size()) + "</size><hash type=\"sha-256\">"
        + ZEL::GP::digestHexOfBytes(bytes.data(), bytes.size(), ZEL::GP::DigestSha256) + "</hash><url>"
        + g_files->urlOf(windowsSource.substr(windowsSource.rfind('\\') + 1)) + "</url></file></metalink>";
}

class Bridge : public EngineTest {
protected:
    // The communicator comes before setDownloadDir, which would otherwise answer
    // ERROR_NOT_INITIALIZED.
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_EQ(ZEL::PA::initializeCommunicator(), ZEL::PA::ERROR_NO_ERROR);
        zel::test::putFile("C:\\Downloads\\keep", "");
        ASSERT_EQ(pal.setDownloadDir("C:\\Downloads"), ZEL::PA::ERROR_NO_ERROR);
        zel::test::putFile("C:\\src\\keep", "");
        files = std::make_unique<zel::devservice::FileServer>(
            zel::devservice::FileServer::Options{zel::test::hostOf("C:\\src"), 0, {}, {}});
        files->start();
        g_files = files.get();
    }
    // The bridge goes before the communicator, as in the client.
    void TearDown() override
    {
        // Joins the pump thread, so that no pass can run while the base class takes the engine
        // down.
        palHolder.reset();
        EngineTest::TearDown();
        // Cleared before the server is destroyed, so the global never points at a dead object.
        g_files = nullptr;
        files.reset();
    }
    std::unique_ptr<zel::devservice::FileServer> files;
    // Made with the fixture, before SetUp initialises the API, which the bridge allows because it
    // looks for the communicator at each request.
    std::unique_ptr<TheRealPAL> palHolder = std::make_unique<TheRealPAL>();
    // Must be declared after palHolder, from which it is initialised. It dangles once TearDown has
    // reset the holder, so only test bodies may use it.
    TheRealPAL& pal = *palHolder;
};

} // namespace

TEST(TheRealPALNotReady, EveryOperationAnswersNotInitialized)
{
    TheRealPAL pal;
    // Declared after the bridge and so destroyed before it, while the pump is still running.
    Heard heard;
    std::string text;
    std::int32_t number = 0;
    std::uint32_t id = 0;
    ZEL::PA::HProduct product;
    std::vector<ZEL::PA::HProduct> products;
    ZEL::PA::HUpdateInfoList updates;
    const zel::commons::UPID upid = zel::commons::UPID::random();
    const eError answers[] = {
        pal.setDownloadDir("C:\\"),
        pal.getDownloadDir(text),
        pal.setProxySettings("h", 1, false),
        pal.getProduct(ZEL::PA::SNPID(1), product, 0),
        pal.getProduct(upid, product),
        pal.getMetalinkUrl(zel::commons::DownloadID(), text),
        pal.startLoadProductInfos(&heard, "C:\\x"),
        pal.startLoadProductInfos(&heard),
        pal.startProductScan(&heard, upid, ZEL::PA::AfterScanNothing),
        pal.startProductScan(&heard, ZEL::PA::SNPID(1), ZEL::PA::AfterScanNothing),
        pal.getRelevantProducts(11, zel::commons::VersionNumber(), products, true),
        pal.checkProductLocation(ZEL::PA::SNPID(1), "C:\\", number),
        pal.checkProductLocation(upid, "C:\\", number),
        pal.getAvailableDownloads(1, {}, updates),
        pal.getAvailableDownloads(1, updates),
        pal.startMetalinkDownload(&heard, id, "<metalink/>"),
        pal.updateUpdateDB("{}"),
        pal.addProduct(ZEL::PA::SNPID(1), "C:\\", product),
        pal.addProducts("C:\\x", products),
    };
    // The index is printed on failure and tells which call was wrong: 0 is setDownloadDir, 5 is
    // getMetalinkUrl.
    for (std::size_t i = 0; i < sizeof answers / sizeof answers[0]; ++i)
        EXPECT_EQ(answers[i], ZEL::PA::ERROR_NOT_INITIALIZED) << i;
}

TEST(TheRealPALNotReady, DestructionRightAfterConstructionIsQuick)
{
    const auto started = std::chrono::steady_clock::now();
    {
        TheRealPAL pal;
    }
    // The destructor waits for at most one sleep of 80 ms and one pass, which leaves more than 100
    // ms of slack under the limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
}

TEST_F(EngineTest, ThePumpRunsWhateverTheMemoryTheBridgeIsMadeInHeld)
{
    ASSERT_EQ(ZEL::PA::initializeCommunicator(), ZEL::PA::ERROR_NO_ERROR);
    // The bridge made over memory that holds no zeros: its stop flag must be set before the pump
    // thread reads it, or the pump may end before its first pass.
    alignas(TheRealPAL) unsigned char storage[sizeof(TheRealPAL)];
    std::memset(storage, 0xFF, sizeof storage);
    // Placement new builds the bridge in the buffer without clearing it, so any member left unset
    // would hold 0xFF bytes.
    auto* pal = new (storage) TheRealPAL;
    Heard heard;
    std::uint32_t id = 0;
    // Registers the listener under the made-up operation id 4242 without starting real work. The
    // event posted next carries the same id, and the listener hears it only if the pump makes a
    // pass.
    ASSERT_EQ(ZEL::PA::communicator()->registerOperationListener(&heard, id, false,
                  [](std::uint32_t& started) {
                      started = 4242;
                      return ZEL::PA::ERROR_NO_ERROR;
                  }),
        ZEL::PA::ERROR_NO_ERROR);
    ZEL::PA::communicator()->onOperationEvent({4242, 3, ZEL::PA::MessageFinished}, ZEL::PA::ERROR_NO_ERROR,
        OperationData());
    EXPECT_TRUE(heard.waitFinished(std::chrono::seconds(10)));
    // An object made by placement new is not destroyed by itself, and the pump thread would go on
    // using this stack memory after the test returned.
    pal->~TheRealPAL();
}

TEST_F(Bridge, AMetalinkDownloadArrivesWithItsProgressAndPath)
{
    // 64 << 20 is 67,108,864 bytes; the last progress, and the file on disk, must show exactly
    // that count.
    const std::string bytes(64 << 20, 'm');
    Heard heard;
    std::uint32_t id = 0;
    ASSERT_EQ(pal.startMetalinkDownload(&heard, id, metalinkOf("big.bin", bytes, "C:\\src\\big")), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(heard.waitFinished());
    EXPECT_EQ(heard.result, ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(heard.path, "C:\\Downloads\\big.bin");
    EXPECT_EQ(heard.lastProgress, bytes.size());
    EXPECT_EQ(zel::test::readFile(zel::test::hostOf("C:\\Downloads\\big.bin")).size(), bytes.size());
}

TEST_F(Bridge, AFailedDownloadEndsWithItsMappedCode)
{
    Heard heard;
    std::uint32_t id = 0;
    std::string document = metalinkOf("bad.bin", "abc", "C:\\src\\bad");
    // The served file keeps its 3 bytes and a matching hash while the document now claims 4, so
    // only the size disagrees. The download must end in an error and leave no file under the
    // target name.
    document.replace(document.find("<size>3"), 7, "<size>4");
    ASSERT_EQ(pal.startMetalinkDownload(&heard, id, document), ZEL::PA::ERROR_NO_ERROR);
    ASSERT_TRUE(heard.waitFinished());
    EXPECT_EQ(heard.result, ZEL::PA::ERROR_UNKNOWN); // result 9
    EXPECT_FALSE(ZEL::GP::Path("C:\\Downloads\\bad.bin").exists());
    Heard invalid;
    // Two ways to fail: an empty metalink is accepted and reports its error through the finishing
    // event, while a document of another kind is refused by the start call itself.
    ASSERT_EQ(pal.startMetalinkDownload(&invalid, id, "<metalink/>"), ZEL::PA::ERROR_NO_ERROR);
    ASSERT_TRUE(invalid.waitFinished());
    EXPECT_EQ(invalid.result, ZEL::PA::ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(pal.startMetalinkDownload(&invalid, id, "<html/>"), ZEL::PA::ERROR_INVALID_ARGUMENT);
}

TEST_F(Bridge, AThousandSmallDownloadsEachFinish)
{
    constexpr int count = 1000;
    // Pointers keep each listener at a fixed address while the vector grows; the engine knows the
    // listeners by address, and their mutex makes them impossible to move.
    std::vector<std::unique_ptr<Heard>> listeners;
    for (int i = 0; i < count; ++i) {
        listeners.push_back(std::make_unique<Heard>());
        std::uint32_t id = 0;
        const std::string name = "tiny" + std::to_string(i) + ".bin";
        ASSERT_EQ(pal.startMetalinkDownload(listeners.back().get(), id,
                      metalinkOf(name, "tiny " + std::to_string(i), "C:\\src\\" + name)),
            ZEL::PA::ERROR_NO_ERROR);
    }
    // Waiting begins after all the starts. The order does not matter, since a listener that has
    // already finished returns from its wait at once.
    for (auto& listener : listeners) {
        ASSERT_TRUE(listener->waitFinished(std::chrono::seconds(60)));
        EXPECT_EQ(listener->result, ZEL::PA::ERROR_NO_ERROR);
    }
}

TEST_F(Bridge, AListenerMayStartAnOperationFromItsCallback)
{
    // Declared before first so that it is destroyed after it: first's callback refers to second.
    Heard second;
    Heard first;
    std::atomic<bool> started{false};
    first.onEvent = [&](const tOperationStatus& status) {
        // exchange returns the old value, so only the first finishing event starts the second
        // download. The start happens on the pump thread, inside the callback.
        if (status.message == ZEL::PA::MessageFinished && !started.exchange(true)) {
            std::uint32_t id = 0;
            pal.startMetalinkDownload(&second, id, metalinkOf("next.bin", "next", "C:\\src\\next"));
        }
    };
    std::uint32_t id = 0;
    ASSERT_EQ(pal.startMetalinkDownload(&first, id, metalinkOf("first.bin", "first", "C:\\src\\first")), ZEL::PA::ERROR_NO_ERROR);
    ASSERT_TRUE(first.waitFinished());
    ASSERT_TRUE(second.waitFinished());
    EXPECT_EQ(second.result, ZEL::PA::ERROR_NO_ERROR);
}

TEST_F(Bridge, ADestroyedListenerIsNeverCalled)
{
    // Atomic because the pump thread counts while the test thread reads.
    std::atomic<int> calls{0};
    struct Counting : ClientBase {
        explicit Counting(std::atomic<int>& calls)
            : calls(calls) {}
        void onOperationEvent(const tOperationStatus&, eError, const OperationData&) override
        {
            ++calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a call in progress while it goes
        }
        std::atomic<int>& calls;
    };
    std::uint32_t id = 0;
    {
        Counting listener(calls);
        // 128 MiB keep the download busy long enough for the listener to go away in the middle of
        // it; the wait below makes sure at least one call has come through first.
        ASSERT_EQ(pal.startMetalinkDownload(&listener, id, metalinkOf("gone.bin", std::string(128 << 20, 'g'), "C:\\src\\gone")),
            ZEL::PA::ERROR_NO_ERROR);
        ASSERT_TRUE(zel::test::waitUntil([&] { return calls != 0; }));
    } // destroyed mid-download
    const int atDestruction = calls;
    // 300 ms cover several pump periods of 80 ms, in which further events of the running download
    // would raise the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(calls, atDestruction);
}

namespace {

std::vector<std::pair<QtMsgType, std::string>> g_qtMessages;

// Qt takes a plain function pointer as its handler, so the messages are collected in a global and
// not in a captured local.
void recordQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    g_qtMessages.emplace_back(type, text.toStdString());
}

} // namespace

TEST(PALLoggerQT, WritesThroughQtAtItsLevels)
{
    g_qtMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordQtMessage);
    PALLoggerQT logger;
    logger.debug("a debug line");
    logger.info("an info line \xC3\xA9");
    logger.warning("a warning line");
    // Put back before the first assertion, because a failing ASSERT leaves the test at once and
    // later tests would still write into the recorder.
    qInstallMessageHandler(previous);
    ASSERT_EQ(g_qtMessages.size(), 3u);
    EXPECT_EQ(g_qtMessages[0], std::make_pair(QtDebugMsg, std::string("a debug line")));
    // The bytes C3 A9 are one letter in UTF-8. They come back unchanged only if the logger's text
    // is decoded as UTF-8 on its way into Qt.
    EXPECT_EQ(g_qtMessages[1], std::make_pair(QtInfoMsg, std::string("an info line \xC3\xA9")));
    EXPECT_EQ(g_qtMessages[2], std::make_pair(QtWarningMsg, std::string("a warning line")));
}
