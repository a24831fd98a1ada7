// The global refresh on a worker thread, its QML mirror on the test's thread, and participants that
// report their refreshing state on a script.
#include "EasyPAL.h"
#include "PALInstalledProductsScan.h"
#include "ApiOwnedProductsCheck.h"
#include "TheRealPAL.h"
#include "PALDownloadCheck.h"
#include "ProductResourcesRetrieval.h"
#include "VelmoApi.h"
#include "RelevantProductsModel.h"
#include "PALLoggerQT.h"
#include "Configuration.h"
#include "startup/ClientState.h"
#include "views/GlobalRefresh.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace zel::cloud::client;

namespace {

// Goes on refreshing after refresh() until the test calls set(false), so the test decides when the
// work ends. The flag is changed before the signal, so a receiver that asks isRefreshing() from
// its slot already sees the new state.
class FakeScan : public InstalledProductsScan {
public:
    bool isRefreshing() const override { return m_refreshing; }
    void refresh() override
    {
        ++refreshCalls;
        set(true);
    }
    void set(bool refreshing)
    {
        m_refreshing = refreshing;
        emit refreshingChanged(refreshing);
    }
    InstalledProductsList installedProducts() const override { return {}; }
    void scanProduct(const zel::commons::UPID&) override {}
    int refreshCalls = 0;

private:
    bool m_refreshing = false;
};

// Plays the same part for the download checks, but sets the flag inherited from the real class
// instead of keeping its own.
class FakeCheck : public PALDownloadCheck {
public:
    void refresh() override
    {
        ++refreshCalls;
        set(true);
    }
    void set(bool refreshing)
    {
        isRefreshing = refreshing;
        emit refreshingChanged(refreshing);
    }
    int refreshCalls = 0;
};

// Has no counter for starts: the tests use it as work that begins without the refresh having asked
// for it.
class FakeOwnedCheck : public OwnedProductsCheck {
public:
    bool isRefreshing() const override { return m_refreshing; }
    void set(bool refreshing)
    {
        m_refreshing = refreshing;
        emit refreshingChanged(refreshing);
    }

private:
    bool m_refreshing = false;
};

class FakeResources : public ProductResourcesRetrieval {
public:
    bool isRefreshing() const override { return m_refreshing; }
    void start() override
    {
        ++startCalls;
        set(true);
    }
    void set(bool refreshing)
    {
        m_refreshing = refreshing;
        emit refreshingChanged(refreshing);
    }
    int startCalls = 0;

private:
    bool m_refreshing = false;
};

// Reports itself refreshing and, from the event loop, done again.
class EndingResources : public ProductResourcesRetrieval {
public:
    bool isRefreshing() const override { return m_refreshing; }
    void start() override
    {
        // The assignment is also the signal's argument, so the flag has its new value before the
        // signal goes out.
        emit refreshingChanged(m_refreshing = true);
        // The end is queued, so it arrives after start() has returned and not from within it.
        QMetaObject::invokeMethod(
            this, [this] { emit refreshingChanged(m_refreshing = false); }, Qt::QueuedConnection);
    }

private:
    bool m_refreshing = false;
};

class FakeRelevantProducts : public RelevantProductsModel {
public:
    void reset() override { ++resets; }
    int resets = 0;
};

// The order in which the mirror heard of the refresh.
struct StateLog {
    explicit StateLog(ClientState& state)
    {
        // The lambdas keep a pointer to this log while the connections belong to the state, so the
        // log must stay where it is for as long as the state can emit.
        QObject::connect(&state, &ClientState::globalRefreshRunningChanged, &state,
            [this](bool running) { events << (running ? "running" : "stopped"); });
        QObject::connect(&state, &ClientState::globalRefreshEnabledChanged, &state,
            [this](bool enabled) { events << (enabled ? "enabled" : "disabled"); });
        QObject::connect(&state, &ClientState::lastGlobalRefreshTimeChanged, &state,
            [this](const QDateTime&) { events << "time"; });
    }
    QStringList events;
};

// Puts the refresh and its participants on the worker, as their signals and calls have to work
// across threads, and leaves the mirror on the test's thread. Tests change participants through
// onWorker() and read what reached the mirror from the log.
class GlobalRefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject* objects[] = {&scan, &checks[0], &checks[1], &checks[2], &checks[3], &owned, &resources, &relevant,
            refresh.get()};
        // The moves have to come from the thread the objects live in, so they are made before the
        // worker takes over.
        for (QObject* object : objects)
            object->moveToThread(&worker);
        worker.start();
        connectGlobalRefresh(state, *refresh);
        // Connecting tells the mirror at once that a refresh is allowed. That entry is checked and
        // then cleared, so the tests compare just the events they caused.
        ASSERT_EQ(log.events, QStringList{"enabled"});
        log.events.clear();
    }

    void TearDown() override
    {
        // The worker must have ended before the members are destroyed: a QThread may not be
        // destroyed while running, and its objects may no longer be in use.
        worker.quit();
        worker.wait();
    }

    // Runs the step on the worker thread, where the participants live, and waits for it.
    template <typename Step>
    void onWorker(Step step)
    {
        // The step runs after everything already queued for the worker, and the caller is blocked
        // until it is done, which makes its captures by reference usable. Called from the worker
        // itself it would wait for itself forever.
        QMetaObject::invokeMethod(refresh.get(), step, Qt::BlockingQueuedConnection);
    }

    // Ends the three participants that a refresh starts, in one step, so that the worker handles
    // no other event in between.
    void stopAllStarted()
    {
        onWorker([this] {
            scan.set(false);
            checks[1].set(false);
            resources.set(false);
        });
    }

    bool waitForEvent(const QString& event)
    {
        // The spy's wait() merely runs the event loop for up to 50 ms; the log decides. At most
        // 100 rounds make about 5 seconds. An event logged earlier counts as well, because the log
        // is cleared in SetUp() alone.
        for (int i = 0; i < 100 && !log.events.contains(event); ++i)
            QSignalSpy(&state, &ClientState::globalRefreshEnabledChanged).wait(50);
        return log.events.contains(event);
    }

    int argc = 1;
    char name[32] = "client_app_tests";
    char* argv[1] = {name};
    QCoreApplication application{argc, argv};
    QThread worker;
    FakeScan scan;
    FakeCheck checks[4];
    FakeOwnedCheck owned;
    FakeResources resources;
    FakeRelevantProducts relevant;
    // The refresh is given references to the participants, so they are declared above it and
    // destroyed after it.
    std::unique_ptr<GlobalRefresh> refresh = std::make_unique<GlobalRefresh>(
        scan, checks[0], checks[1], checks[2], checks[3], owned, resources, relevant);
    ClientState state;
    StateLog log{state};
};

} // namespace

TEST_F(GlobalRefreshTest, StartsOnlyTheScanTheSecondCheckAndTheResources)
{
    EXPECT_TRUE(state.globalRefreshEnabled());
    EXPECT_FALSE(state.globalRefreshRunning());
    EXPECT_FALSE(state.lastGlobalRefreshTime().isValid());

    state.startGlobalRefresh();
    ASSERT_TRUE(waitForEvent("running"));
    // The counters are written on the worker and therefore read there too. Of the four checks just
    // the second one is started.
    onWorker([this] {
        EXPECT_EQ(scan.refreshCalls, 1);
        EXPECT_EQ(checks[0].refreshCalls, 0);
        EXPECT_EQ(checks[1].refreshCalls, 1);
        EXPECT_EQ(checks[2].refreshCalls, 0);
        EXPECT_EQ(checks[3].refreshCalls, 0);
        EXPECT_EQ(resources.startCalls, 1);
        EXPECT_EQ(relevant.resets, 1);
    });
    EXPECT_EQ(log.events, (QStringList{"disabled", "running"}));
}

TEST_F(GlobalRefreshTest, EndsOnceAllAreQuietAndAllowsAgainAfterTheCoolDown)
{
    state.startGlobalRefresh();
    ASSERT_TRUE(waitForEvent("running"));
    // A participant the refresh did not start is waited for all the same.
    onWorker([this] { checks[2].set(true); });
    // After this step checks[2] is still busy, so the refresh may not end before the next one.
    stopAllStarted();
    onWorker([this] { checks[2].set(false); });
    ASSERT_TRUE(waitForEvent("enabled"));
    // The end and its time are reported first, and permission for a new refresh comes last, after
    // the cool-down.
    EXPECT_EQ(log.events, (QStringList{"disabled", "running", "stopped", "time", "enabled"}));
    EXPECT_TRUE(state.lastGlobalRefreshTime().isValid());
    EXPECT_FALSE(refresh->isRunning());

    // Allowed again: a second refresh runs.
    state.startGlobalRefresh();
    ASSERT_TRUE(waitForEvent("running"));
    // This step is queued behind the trigger, so the second call of the scan has been made when it
    // is read.
    onWorker([this] { EXPECT_EQ(scan.refreshCalls, 2); });
}

TEST_F(GlobalRefreshTest, AStartWithinTheSettleTimeKeepsTheRefreshRunning)
{
    state.startGlobalRefresh();
    ASSERT_TRUE(waitForEvent("running"));
    // Between the end of the resources and the start of the owned check nothing is refreshing for
    // a moment. Both happen within one step, so the new work begins before the settle time can run
    // out.
    onWorker([this] {
        scan.set(false);
        checks[1].set(false);
        resources.set(false);
        owned.set(true);
    });
    QSignalSpy stopped(&state, &ClientState::globalRefreshRunningChanged);
    // The wait has to time out: for 900 ms the mirror may hear of no change while the owned check
    // is busy.
    EXPECT_FALSE(stopped.wait(900));
    EXPECT_TRUE(state.globalRefreshRunning());

    onWorker([this] { owned.set(false); });
    ASSERT_TRUE(waitForEvent("enabled"));
    // A single "stopped" shows that the short quiet moment was not reported as an end.
    EXPECT_EQ(log.events.count("stopped"), 1);
}

TEST_F(GlobalRefreshTest, WorkAfterALongerGapNoLongerCounts)
{
    state.startGlobalRefresh();
    ASSERT_TRUE(waitForEvent("running"));
    stopAllStarted();
    ASSERT_TRUE(waitForEvent("stopped"));
    // This work begins after the end was reported. It must neither bring the refresh back nor
    // delay the permission for the next one, though it is never ended here.
    onWorker([this] { owned.set(true); });
    ASSERT_TRUE(waitForEvent("enabled"));
    EXPECT_EQ(log.events, (QStringList{"disabled", "running", "stopped", "time", "enabled"}));
    EXPECT_FALSE(refresh->isRunning());
}

TEST_F(GlobalRefreshTest, TwoQuickTriggersStartOneRefresh)
{
    // The second trigger comes before the mirror has heard that refreshing is no longer allowed.
    state.startGlobalRefresh();
    state.startGlobalRefresh();
    // The empty step returns when the worker has handled both triggers, and processEvents() then
    // delivers its answers to the mirror. That the scan ran once shows the refusal happened on the
    // worker.
    onWorker([] {});
    QCoreApplication::processEvents();
    onWorker([this] {
        EXPECT_EQ(scan.refreshCalls, 1);
        EXPECT_EQ(resources.startCalls, 1);
        EXPECT_EQ(relevant.resets, 1);
    });
    EXPECT_EQ(log.events, (QStringList{"disabled", "running"}));

    // While it runs, the mirror itself refuses.
    QSignalSpy triggered(&state, &ClientState::globalRefreshTriggered);
    state.startGlobalRefresh();
    // No trigger is sent at all this time, so the request does not even reach the worker.
    EXPECT_EQ(triggered.count(), 0);
}

TEST_F(GlobalRefreshTest, ChangesWhileIdleDoNothing)
{
    // The signal goes out when the participants fall quiet during a refresh. While idle, a
    // participant that ends must not set it off, or the end of a refresh would be reported that
    // never began.
    QSignalSpy settle(refresh.get(), &GlobalRefresh::startAreWeReallyDoneTimer);
    onWorker([this] {
        owned.set(true);
        scan.set(true);
        owned.set(false);
        scan.set(false);
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(settle.count(), 0);
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_FALSE(refresh->isRunning());
    EXPECT_TRUE(refresh->isAllowed());
}

// Without an engine the real scan and checks end at once, and the refresh with them.
TEST(GlobalRefreshWithoutEngine, TheRealScanAndChecksLetTheRefreshEnd)
{
    int argc = 1;
    char name[] = "client_app_tests";
    char* argv[] = {name};
    QCoreApplication application(argc, argv);
    Configuration configuration;
    VelmoApi api(&configuration);
    TheRealPAL pal;
    PALLoggerQT palLogger;
    EasyPAL easyPal(pal, palLogger);
    PALInstalledProductsScan scan(pal, easyPal);
    PALDownloadCheck check1(easyPal, api, 2), check2(easyPal, api, 2), check3(easyPal, api, 1),
        check4(easyPal, api, 3);
    ApiOwnedProductsCheck owned(api, easyPal);
    EndingResources resources; // the real one would ask the default service host
    FakeRelevantProducts relevant;
    GlobalRefresh refresh(scan, check1, check2, check3, check4, owned, resources, relevant);
    QThread worker;
    for (QObject* object : std::initializer_list<QObject*>{&scan, &check1, &check2, &check3, &check4, &owned,
             &resources, &relevant, &refresh})
        object->moveToThread(&worker);
    worker.start();
    ClientState state;
    connectGlobalRefresh(state, refresh);

    // The spy is made after the connection, so the first "enabled" is not counted: the first
    // change is the refusal, the second the renewed permission.
    QSignalSpy enabled(&state, &ClientState::globalRefreshEnabledChanged);
    state.startGlobalRefresh();
    ASSERT_TRUE(enabled.wait(5000)); // disabled
    // Both changes may have arrived during the first wait. The count is looked at first, because
    // waiting for a third change would time out.
    ASSERT_TRUE(enabled.count() == 2 || enabled.wait(5000)); // enabled again after the cool-down
    EXPECT_TRUE(state.globalRefreshEnabled());
    EXPECT_FALSE(state.globalRefreshRunning());
    EXPECT_TRUE(state.lastGlobalRefreshTime().isValid());
    // The worker has to end before the local objects, which live on it, go out of scope.
    worker.quit();
    worker.wait();
}
