/*
 * Tests how a communicator moves between closed, open and connected, what it answers in each
 * state, and how operation events reach their listeners. onOperationEvent() queues an event and
 * pumpNotifications() later delivers it; a finished message ends the registration of its operation
 * id. The communicators made here share the one Engine, so connecting or disconnecting one of them
 * shows there. Recorder acts as the client and keeps what it was given.
 */
#include "EngineFixture.h"

#include <atomic>
#include <thread>

using namespace ZEL::PA;
using engine_test::EngineTest;
using ZEL::PX3::Engine;

namespace {

// Has no lock of its own, so deliveries to it must not overlap; the tests see to that by having
// one thread pump at a time.
struct Recorder : ClientBase {
    void onOperationEvent(const tOperationStatus& status, eError error, const OperationData& data) override
    {
        events.push_back({status, error, data.code, data.text});
    }
    struct Seen {
        tOperationStatus status;
        eError error;
        std::int32_t code;
        std::string text;
    };
    std::vector<Seen> events;
};

tOperationStatus status(std::uint32_t id, std::uint32_t message)
{
    return tOperationStatus{id, OperationProductScan, message};
}

// Registers `listener` for `id` as a successful start would.
void registerFor(StaticCommunicator& c, ClientBase* listener, std::uint32_t id)
{
    std::uint32_t out = 0;
    // The callback takes the place of the engine's start: it writes the id the engine would have
    // given, and ERROR_NO_ERROR lets the registration go ahead.
    ASSERT_EQ(c.registerOperationListener(listener, out, false, [id](std::uint32_t& o) {
        o = id;
        return ERROR_NO_ERROR;
    }),
        ERROR_NO_ERROR);
}

} // namespace

TEST_F(EngineTest, CommunicatorStates)
{
    // A communicator apart from the process-wide one, so each step of its life can be tried; the
    // engine behind it is still the shared instance.
    StaticCommunicator c;
    HProduct handle{&c, zel::commons::UPID()};
    std::string text;
    std::int32_t number = 0;
    // before open / before connect
    EXPECT_EQ(c.connect(), ERROR_NOT_INITIALIZED);
    EXPECT_EQ(c.disconnect(), ERROR_NOT_INITIALIZED);
    // Closing what was never opened succeeds, while connect() and disconnect() need open() first.
    EXPECT_EQ(c.close(), ERROR_NO_ERROR);
    EXPECT_EQ(c.open(), ERROR_NO_ERROR);
    EXPECT_EQ(c.disconnect(), ERROR_NO_ERROR); // not connected: engine untouched
    EXPECT_FALSE(Engine::instance().isInitialized());
    EXPECT_EQ(c.checkEngineVersion(zel::commons::VersionNumber::fromInteger(1100016)), ERROR_NOT_CONNECTED);
    EXPECT_EQ(c.getEngineState(), 0);
    EXPECT_EQ(c.getProxySettings(text, number), ERROR_NOT_CONNECTED);
    EXPECT_EQ(c.setDownloadDir("C:\\"), ERROR_NOT_CONNECTED);
    EXPECT_EQ(c.productGetProductName(zel::commons::UPID(), text), ERROR_NOT_CONNECTED);
    EXPECT_EQ(handle.productGetProductName(text), ERROR_NOT_CONNECTED);
    EXPECT_EQ(c.notImplemented(), ERROR_NOT_CONNECTED);

    ASSERT_EQ(c.connect(), ERROR_NO_ERROR);
    EXPECT_TRUE(Engine::instance().isInitialized());
    EXPECT_EQ(c.getEngineState(), 1);
    EXPECT_EQ(c.checkEngineVersion(zel::commons::VersionNumber::fromString("0.11.16")), ERROR_NO_ERROR);
    EXPECT_EQ(c.checkEngineVersion(zel::commons::VersionNumber::fromString("0.11.15")), ERROR_NO_ERROR);
    // The version asked for is the lowest the caller accepts: 0.11.15 and 0.11.16 pass, while
    // 0.11.17 is newer than the engine and is refused.
    EXPECT_EQ(c.checkEngineVersion(zel::commons::VersionNumber::fromString("0.11.17")), ERROR_ENGINE_VERSION);
    EXPECT_EQ(c.getProxySettings(text, number), ERROR_NO_ERROR);
    EXPECT_EQ(c.notImplemented(), ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(c.productNotImplemented(zel::commons::UPID()), ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(handle.productGetProductName(text), ERROR_PRODUCT_SCAN_NOT_DONE); // reaches the engine

    // slot 14: another `which` clears the handle and answers 1; lists of slots 17/18 are emptied
    HProduct found{&c, zel::commons::UPID::random()};
    EXPECT_EQ(c.getProduct(SNPID(5), found, 3), ERROR_UNKNOWN);
    // The handle had an owner and a random id before the call, so one left untouched would not
    // pass as cleared.
    EXPECT_EQ(found.owner, nullptr);
    EXPECT_EQ(found.upid, zel::commons::UPID());
    std::vector<HProduct> list{HProduct{&c, zel::commons::UPID::random()}};
    c.getRelevantProducts(1, zel::commons::VersionNumber(), list, false);
    EXPECT_TRUE(list.empty());

    EXPECT_EQ(c.disconnect(), ERROR_NO_ERROR);
    EXPECT_FALSE(Engine::instance().isInitialized());
    // Disconnecting leaves the communicator open: the answer is ERROR_NOT_CONNECTED, and connect()
    // works again without another open().
    EXPECT_EQ(c.getProxySettings(text, number), ERROR_NOT_CONNECTED);
    ASSERT_EQ(c.connect(), ERROR_NO_ERROR);
    EXPECT_EQ(c.close(), ERROR_NO_ERROR); // disconnects
    EXPECT_FALSE(c.isConnected());
    EXPECT_FALSE(Engine::instance().isInitialized());
}

TEST_F(EngineTest, ProcessWideEntryPoints)
{
    Recorder listener;
    std::uint32_t id = 7;
    EXPECT_EQ(deinitializeCommunicator(), ERROR_NO_ERROR); // nothing to do
    EXPECT_EQ(startLoadProductInfos(&listener, false), ERROR_NOT_INITIALIZED);
    EXPECT_EQ(startMetalinkDownload(&listener, id, "<metalink/>", false), ERROR_NOT_INITIALIZED);
    std::vector<HProduct> products;
    EXPECT_EQ(getRelevantProducts(1, zel::commons::VersionNumber(), products, false), ERROR_NOT_INITIALIZED);
    EXPECT_FALSE(communicatorInitialized());

    ASSERT_EQ(initializeCommunicator(), ERROR_NO_ERROR);
    EXPECT_TRUE(communicatorInitialized());
    StaticCommunicator* first = communicator();
    // A second call succeeds and keeps the same communicator. The calls are not counted: the
    // single deinitializeCommunicator() below takes down both it and the engine.
    ASSERT_EQ(initializeCommunicator(), ERROR_NO_ERROR);
    EXPECT_EQ(communicator(), first);
    EXPECT_TRUE(Engine::instance().isInitialized());
    // the starts reach their slots; a refused start registers nothing
    EXPECT_EQ(startProductScan(&listener, SNPID(1), AfterScanNothing, false), ERROR_INVALID_REQUEST);
    EXPECT_EQ(startMetalinkDownload(&listener, id, "not xml", false), ERROR_INVALID_ARGUMENT);

    EXPECT_EQ(deinitializeCommunicator(), ERROR_NO_ERROR);
    EXPECT_FALSE(communicatorInitialized());
    EXPECT_EQ(communicator(), nullptr);
    EXPECT_FALSE(Engine::instance().isInitialized());
    // and up again in the same process
    ASSERT_EQ(initializeCommunicator(), ERROR_NO_ERROR);
    EXPECT_TRUE(Engine::instance().isInitialized());
}

TEST_F(EngineTest, PumpDeliversOnceInOrderAndEndsWithFinished)
{
    StaticCommunicator c;
    Recorder a, b;
    registerFor(c, &a, 1);
    registerFor(c, &b, 2);
    // The call is answered with ERROR_NO_ERROR although b does not take over id 1.
    registerFor(c, &b, 1); // the first listener stays

    // Nobody listens for id 3, so its event is dropped. "late" comes after the finish of id 1 and
    // finds no listener left. That leaves "one" and "end" for a, and "two" for b.
    c.onOperationEvent(status(1, MessageProgress), ERROR_NO_ERROR, OperationData(0, "one"));
    c.onOperationEvent(status(3, MessageProgress), ERROR_NO_ERROR, OperationData(0, "nobody"));
    c.onOperationEvent(status(2, MessageFinished), ERROR_ENGINE_BUSY, OperationData(11, "two"));
    c.onOperationEvent(status(1, MessageFinished), ERROR_NO_ERROR, OperationData(0, "end"));
    c.onOperationEvent(status(1, MessageProgress), ERROR_NO_ERROR, OperationData(0, "late"));
    c.pumpNotifications();

    ASSERT_EQ(a.events.size(), 2u);
    EXPECT_EQ(a.events[0].text, "one");
    EXPECT_EQ(a.events[1].text, "end");
    ASSERT_EQ(b.events.size(), 1u);
    EXPECT_EQ(b.events[0].error, ERROR_ENGINE_BUSY);
    EXPECT_EQ(b.events[0].code, 11);
    EXPECT_FALSE(c.hasListener(1));
    EXPECT_FALSE(c.hasListener(2));
    c.pumpNotifications();
    EXPECT_EQ(a.events.size(), 2u);
}

namespace {

// Lets a test hold the event queue as an engine thread would while queueing.
struct HeldQueue : StaticCommunicator {
    // Gives the mutex itself by reference, so locking it holds the same queue that
    // pumpNotifications() works on.
    std::mutex& queueMutex() { return eventQueueMutex; }
};

} // namespace

TEST_F(EngineTest, ALockedQueueDeliversNothingInThatPass)
{
    HeldQueue c;
    Recorder listener;
    registerFor(c, &listener, 9);
    // Queued before the lock is taken, since queueing needs the same mutex and would block here.
    c.onOperationEvent(status(9, MessageProgress), ERROR_NO_ERROR, OperationData());
    {
        std::unique_lock<std::mutex> held(c.queueMutex());
        // Runs on its own thread because trying to lock a std::mutex that the same thread already
        // holds is undefined. If the pump waited for the queue, join() would never return.
        std::thread pump([&c] { c.pumpNotifications(); });
        pump.join(); // returns at once although the queue is held
    }
    EXPECT_TRUE(listener.events.empty());
    c.pumpNotifications();
    // The skipped pass lost nothing: the event waited for the next one.
    EXPECT_EQ(listener.events.size(), 1u);
}

TEST_F(EngineTest, EventsFromFourThreadsArriveOnceInEachProducersOrder)
{
    StaticCommunicator c;
    Recorder listener;
    for (std::uint32_t id = 1; id <= 4; ++id)
        registerFor(c, &listener, id);
    constexpr int perThread = 5000;
    std::atomic<bool> done{false};
    std::vector<std::thread> producers;
    for (std::uint32_t id = 1; id <= 4; ++id)
        producers.emplace_back([&c, id] {
            for (int i = 0; i < perThread; ++i)
                c.onOperationEvent(status(id, MessageProgress), ERROR_NO_ERROR, OperationData(i, std::string()));
        });
    // The one thread that delivers while the producers run, so calls to the listener do not
    // overlap.
    std::thread pump([&] {
        while (!done)
            c.pumpNotifications();
    });
    for (auto& producer : producers)
        producer.join();
    done = true;
    pump.join();
    // Takes what was queued after the pump thread's last look; coming after join(), it does not
    // overlap with that thread.
    c.pumpNotifications();

    ASSERT_EQ(listener.events.size(), std::size_t(4 * perThread));
    // One counter for each operation id, with slot 0 unused. An event must carry its producer's
    // next number, 0 to 4999, so a lost, repeated or swapped one among the 20000 shows as a
    // mismatch.
    std::vector<int> next(5, 0);
    for (const auto& event : listener.events)
        ASSERT_EQ(event.code, next[event.status.operationId]++);
}

TEST_F(EngineTest, NewerOperationMessagesTranslate)
{
    StaticCommunicator c;
    Recorder listener;
    registerFor(c, &listener, 5);
    struct Case {
        std::int32_t kind, message, value;
        bool queued;
        std::uint32_t type, eventMessage;
        eError error;
    };
    // With message 0 the value decides: 4 is progress, 5 is a pause and 3 queues nothing. Kinds 2
    // and 4 share type 5, while 6 and 9 give type 0. The last case ends the registration of id 5,
    // so a case added after it would receive nothing.
    const Case cases[] = {
        {5, 0, 4, true, 8, MessageProgress, ERROR_NO_ERROR},
        {5, 0, 5, true, 8, MessagePaused, ERROR_NO_ERROR},
        {5, 0, 3, false, 0, 0, ERROR_NO_ERROR},
        {5, 1, 9, true, 8, MessageProgress, ERROR_NO_ERROR},
        {5, 5, 0, true, 8, MessageOther, ERROR_NO_ERROR},
        {1, 1, 0, true, 4, MessageProgress, ERROR_NO_ERROR},
        {2, 1, 0, true, 5, MessageProgress, ERROR_NO_ERROR},
        {3, 1, 0, true, 6, MessageProgress, ERROR_NO_ERROR},
        {4, 1, 0, true, 5, MessageProgress, ERROR_NO_ERROR},
        {6, 1, 0, true, 0, MessageProgress, ERROR_NO_ERROR},
        {7, 1, 0, true, 7, MessageProgress, ERROR_NO_ERROR},
        {9, 1, 0, true, 0, MessageProgress, ERROR_NO_ERROR},
        {5, 4, 1, true, 8, MessageFinished, ERROR_NOT_INITIALIZED},
    };
    for (const Case& cc : cases) {
        listener.events.clear();
        // The first 5 is the operation id registered above; the kind comes second.
        c.onOperation2Message(ZEL::PX3::tOperationInfo{5, cc.kind}, cc.message, cc.value, nullptr);
        c.pumpNotifications();
        ASSERT_EQ(listener.events.size(), cc.queued ? 1u : 0u) << cc.kind << "/" << cc.message << "/" << cc.value;
        if (!cc.queued)
            continue;
        EXPECT_EQ(listener.events[0].status.operationType, cc.type) << cc.kind;
        EXPECT_EQ(listener.events[0].status.message, cc.eventMessage) << cc.message;
        EXPECT_EQ(listener.events[0].error, cc.error);
    }
    // the failure's error kinds (each ends the registration, so register again)
    const std::pair<std::int32_t, eError> errors[] = {
        {1, ERROR_NOT_INITIALIZED},
        {2, ERROR_INVALID_ARGUMENT},
        {3, ERROR_INVALID_REQUEST},
        {4, ERROR_INVALID_REQUEST},
        {5, ERROR_ENGINE_BUSY},
        {6, ERROR_OPERATION_TIMEOUT},
        {10, ERROR_INSTALL_GENERAL},
        {7, ERROR_UNKNOWN},
    };
    for (const auto& [detail, error] : errors) {
        registerFor(c, &listener, 6);
        listener.events.clear();
        // Message 4 with a detail reports a failure. Details 3 and 4 share one error, and 7 comes
        // out as ERROR_UNKNOWN.
        c.onOperation2Message(ZEL::PX3::tOperationInfo{6, 5}, 4, detail, nullptr);
        c.pumpNotifications();
        ASSERT_EQ(listener.events.size(), 1u);
        EXPECT_EQ(listener.events[0].error, error) << detail;
        EXPECT_EQ(listener.events[0].status.message, std::uint32_t(MessageFinished));
    }
}

// A plain TEST, as neither the engine nor the platform library is needed: a handle without an
// owner has nobody to pass the call to and answers by itself. With an owner that is not connected
// the answer is ERROR_NOT_CONNECTED, as CommunicatorStates shows.
TEST(ProductHandle, WithoutOwnerAnswersInvalidHandle)
{
    const HProduct handle;
    std::string text;
    std::int32_t number = 0;
    bool flag = false;
    zel::commons::VersionNumber version;
    std::vector<HProduct> members;
    EXPECT_EQ(handle.productGetProductName(text), ERROR_INVALID_HNDL);
    EXPECT_EQ(handle.productGetFlavourName(SNPID(1), text), ERROR_INVALID_HNDL);
    EXPECT_EQ(handle.productGetType(number), ERROR_INVALID_HNDL);
    EXPECT_EQ(handle.productIsBundle(flag), ERROR_INVALID_HNDL);
    EXPECT_EQ(handle.productGetInstalledVersion(1, version), ERROR_INVALID_HNDL);
    EXPECT_EQ(handle.productGetBundleMembers(members), ERROR_INVALID_HNDL);
    EXPECT_EQ(handle.productSetInstallDir(1, L"C:\\x"), ERROR_INVALID_HNDL);
    EXPECT_EQ(handle.productSetContentDir(L"C:\\x"), ERROR_INVALID_HNDL);
}
