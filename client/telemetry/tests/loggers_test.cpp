/*
 * Sends installer, download and relocation signals through the connectors and loggers and checks
 * the events that reach the process-wide telemetry. The fixture installs a recorder as that
 * telemetry, so a test sees exactly what the loggers pass on. Where a connector is involved, the
 * signals are emitted on a second thread, that thread is joined, and the event loop is pumped
 * until the expected number of events has arrived; only then are the recorded lists read. Where a
 * logger is called directly, the recorder can be read at once. A timer set by the test replaces
 * the clock, which makes durations exact.
 */
#include "ContentInstallation.h"
#include "DownloadScheduler.h"
#include "DownloadSchedulerTelemetry.h"
#include "GlobalTelemetry.h"
#include "InstallerManager.h"
#include "InstallerTelemetry.h"
#include "ProductDownloadsModel.h"
#include "ProductRelocationModel.h"
#include "ProductRelocationTelemetry.h"
#include "RelocationEventLogger.h"
#include "TelemetryDownloadEventLogger.h"
#include "TelemetryInstallationEventLogger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <testsupport/WaitUntil.h>

#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace zel::cloud::client {
namespace {

// A timer the test sets: elapsed() answers what the test says once started.
struct SetTimer {
    // Starting leaves elapsedMs alone, so a test can set the time before the logger starts its
    // clock.
    void start() { running = true; }
    bool isValid() const { return running; }
    qint64 elapsed() const { return elapsedMs; }
    bool running = false;
    qint64 elapsedMs = 0;
};

// Records what reaches the process-wide telemetry.
class RecordingTelemetry : public Telemetry {
public:
    void setEnabled(bool) override {}
    bool isEnabled() const override { return true; }
    void setFeatureUsage(const FeatureUsage&) override {}
    void trackBatchRelocation(const BatchRelocationEvent& event) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        batches.push_back(event);
    }
    void trackRelocation(const RelocationEvent& event) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        relocations.push_back(event);
    }
    void trackInstallation(const InstallationEvent& event) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        installations.push_back(event);
    }
    // Sums all three kinds, so a surplus event of any kind makes delivered() fail. It takes the
    // mutex itself and must not be called with it held.
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return batches.size() + relocations.size() + installations.size();
    }

    // Guards the three lists while they are filled and counted. The tests read the lists without
    // it, which holds only because the emitting thread has been joined by then.
    std::mutex mutex;
    std::vector<InstallationEvent> installations;
    std::vector<RelocationEvent> relocations;
    std::vector<BatchRelocationEvent> batches;
};

// The overrides only make the class concrete. The tests drive it by emitting the signals it
// inherits, and TestScheduler works the same way.
class TestInstallerManager : public InstallerManager {
public:
    int processingState() const override { return 0; }
    void enqueue(const QList<InstallableArtifact>&) override {}
};

class TestScheduler : public DownloadScheduler {
public:
    bool isDownloadRunning() const override { return false; }
    bool checkLocation(const QUrl&) const override { return true; }
    void setDownloadLocation(const QUrl&) override {}
    void enqueue(const commons::DownloadID&) override {}
    void pause(const commons::DownloadID&) override {}
    void cancel(const commons::DownloadID&) override {}
};

class TestDownloads : public ProductDownloadsModel {
public:
    std::shared_ptr<const ProductDownload> download(const commons::DownloadID& id) const override
    {
        // An unknown id yields a default-constructed record, not a null pointer. The download test
        // relies on this for id 99.
        const auto found = records.find(id);
        return std::make_shared<const ProductDownload>(found == records.end() ? ProductDownload() : found->second);
    }
    std::map<commons::DownloadID, ProductDownload> records;
};

InstallableArtifact artifact(const QString& name, qint32 type, bool fromMedia = false)
{
    InstallableArtifact a;
    a.name = name;
    a.type = type;
    // The last two fields must not show in a report: the expected text is "2.1.3", without the 77.
    a.version = commons::VersionNumber{2, 1, 3, 77, true};
    // 3 MiB and 5 bytes, reported as 3, so a conversion that rounds up would be noticed.
    a.size = (3u << 20) + 5;
    a.isLocal = fromMedia;
    return a;
}

// The producers emit on a thread of their own, as the installer queue does; the connectors
// live on the test's thread and map the queued signals there.
class Loggers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt copies the arguments of a queued signal by their registered type. Without these
        // registrations the signals emitted on the other thread could not be queued.
        qRegisterMetaType<InstallableArtifact>("InstallableArtifact");
        qRegisterMetaType<Error>("Error");
        qRegisterMetaType<commons::DownloadID>("commons::DownloadID");
        qRegisterMetaType<BatchRelocationState>("BatchRelocationState");
        GlobalTelemetry::instance().setTelemetry(&recorded);
    }
    // The recorder is a member of the fixture, so the global pointer to it has to be cleared
    // before the fixture is destroyed.
    void TearDown() override { GlobalTelemetry::instance().setTelemetry(nullptr); }

    void emitElsewhere(const std::function<void()>& emitting)
    {
        // Joining at once means that all signals are out before the test goes on, and that locals
        // captured by reference outlive the thread. The queued calls then wait until delivered()
        // pumps the loop.
        std::thread(emitting).join();
    }

    // Lets the connectors run until `count` events arrived; false after a bound.
    bool delivered(std::size_t count)
    {
        // The wait ends on "at least" and the result asks for "exactly". With 1 expected and 2
        // recorded, the wait ends but the answer is false; the extra round of processing in
        // between lets late surplus events in.
        zel::test::waitUntil([&] { return recorded.count() >= count; }, std::chrono::seconds(5),
            [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
        QCoreApplication::processEvents();
        return recorded.count() == count;
    }

    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are members, declared before the application so that they are set up first and destroyed
    // after it.
    int m_argc = 1;
    char m_name[8] = "loggers";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_application{m_argc, m_argv};
    RecordingTelemetry recorded;
};

struct InstallerCase {
    // Becomes the suffix of the test's name through the generator at the end of the instantiation,
    // so it has to be unique and made of characters GoogleTest accepts there.
    const char* name;
    InstallableArtifact item;
    // Emits the one signal that ends the item. The fields after it are the values expected in the
    // resulting event.
    std::function<void(TestInstallerManager&, const InstallableArtifact&)> outcome;
    QString packageName;
    QString packageVersion;
    qint32 installerType;
    qint32 installationType;
    qint32 source;
    qint32 state;
    QString failureReason;
};

class InstallerEvents : public Loggers, public ::testing::WithParamInterface<InstallerCase> {};

TEST_P(InstallerEvents, EndOfAnItemIsOneInstallationEvent)
{
    const InstallerCase& row = GetParam();
    TestInstallerManager manager;
    TelemetryInstallationEventLogger<SetTimer> logger;
    InstallerTelemetry<InstallerManager> connector(manager, logger);
    // Set before any signal is emitted; 1500 ms must come out as 1.5 seconds.
    logger.timer().elapsedMs = 1500;
    // Three signals go out but one event is expected: enqueued and started add none of their own.
    emitElsewhere([&] {
        emit manager.enqueued(row.item);
        emit manager.started(row.item);
        row.outcome(manager, row.item);
    });
    ASSERT_TRUE(delivered(1));
    const InstallationEvent& event = recorded.installations.at(0);
    EXPECT_EQ(event.phase, 4);
    EXPECT_EQ(event.state, row.state);
    EXPECT_DOUBLE_EQ(event.secondsSincePhaseStarted, 1.5);
    EXPECT_EQ(event.packageName, row.packageName);
    EXPECT_EQ(event.packageVersion, row.packageVersion);
    EXPECT_EQ(event.installerType, row.installerType);
    EXPECT_EQ(event.installationType, row.installationType);
    EXPECT_EQ(event.source, row.source);
    EXPECT_EQ(event.installerSizeMiB, 3u);
    EXPECT_EQ(event.failureReason, row.failureReason);
}

// The rows pin down the mappings. Artifact types 1 and 2 are reported unchanged, while 3 becomes
// 0. A true flag on the final signal gives installation type 2, false gives 1. Local media gives
// source 2, otherwise 1. Success is state 3, failure state 5. "Bass Station 2.1.3" loses its
// version suffix, but the two-part number in "Drums 1.0" stays.
INSTANTIATE_TEST_SUITE_P(Signals, InstallerEvents,
    ::testing::Values(
        InstallerCase{"ReinstallFromMedia", artifact("Bass Station 2.1.3", 1, true),
            [](TestInstallerManager& m, const InstallableArtifact& a) { emit m.succeeded(a, true); }, "Bass Station",
            "2.1.3", 1, 2, 2, 3, ""},
        InstallerCase{"PlayerIsUnknown", artifact("Keys Player", 3),
            [](TestInstallerManager& m, const InstallableArtifact& a) { emit m.succeeded(a, false); }, "Keys Player",
            "2.1.3", 0, 1, 1, 3, ""},
        InstallerCase{"FailureWithLogTextOnly", artifact("Strings", 2),
            [](TestInstallerManager& m, const InstallableArtifact& a) {
                // The first text, which holds markup, must not reach the report. With an empty
                // third text the second stands alone, without a trailing separator.
                emit m.failed(a, Error{"<b>Oops</b>", "Installer failed", ""}, false);
            },
            "Strings", "2.1.3", 2, 1, 1, 5, "Installer failed"},
        InstallerCase{"FailureWithDetails", artifact("Drums 1.0", 2),
            [](TestInstallerManager& m, const InstallableArtifact& a) {
                // With a third text present, both are joined by " - ".
                emit m.failed(a, Error{"<b>Oops</b>", "Installer failed", "exit code 1603"}, true);
            },
            "Drums 1.0", "2.1.3", 2, 2, 1, 5, "Installer failed - exit code 1603"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Loggers, ContentInstallationReportsTheSameWay)
{
    ContentInstallation installation;
    TelemetryInstallationEventLogger<SetTimer> logger;
    InstallerTelemetry<ContentInstallation> connector(installation, logger);
    // The helper gives the artifact version 2.1.3, yet "1.2.3" is expected to be cut from the
    // name, so the suffix need not match the artifact's version. Type 4 is reported as 3.
    emitElsewhere([&] { emit installation.succeeded(artifact("Library 1.2.3", 4)); });
    ASSERT_TRUE(delivered(1));
    EXPECT_EQ(recorded.installations[0].installerType, 3);
    EXPECT_EQ(recorded.installations[0].packageName, "Library");
    EXPECT_EQ(recorded.installations[0].secondsSincePhaseStarted, 0.0); // never enqueued: no clock
}

TEST_F(Loggers, DownloadsAreLookedUpInTheModel)
{
    TestScheduler scheduler;
    TestDownloads downloads;
    ProductDownload known;
    known.displayName = QStringLiteral("Synth 3.0.1");
    known.type = ProductDownload::Update;
    known.version = commons::VersionNumber{3, 0, 1, 0, false};
    known.installerSize = 10u << 20;
    known.isFromMedia = true;
    downloads.records[commons::DownloadID(7)] = known;
    TelemetryDownloadEventLogger<SetTimer> logger;
    DownloadSchedulerTelemetry connector(scheduler, downloads, logger);
    // All three signals come from one thread and are queued to one connector, so the events keep
    // the order of emission and can be checked by index.
    emitElsewhere([&] {
        emit scheduler.completed(commons::DownloadID(7), QStringLiteral("/tmp/x"), true);
        emit scheduler.completed(commons::DownloadID(99), QStringLiteral("/tmp/y"), false);
        emit scheduler.failed(commons::DownloadID(99), Error{"", "PAL: timeout", ""}, false);
    });
    ASSERT_TRUE(delivered(3));
    const auto& events = recorded.installations;
    EXPECT_EQ(events[0].phase, 2);
    EXPECT_EQ(events[0].packageName, "Synth");
    EXPECT_EQ(events[0].packageVersion, "3.0.1");
    EXPECT_EQ(events[0].installerType, 2);
    EXPECT_EQ(events[0].installationType, 2);
    EXPECT_EQ(events[0].source, 2);
    EXPECT_EQ(events[0].installerSizeMiB, 10u);
    // Unknown to the model: empty name and version, no size, "Unknown" type, from the service.
    EXPECT_EQ(events[1].packageName, "");
    EXPECT_EQ(events[1].packageVersion, "");
    EXPECT_EQ(events[1].installerSizeMiB, 0u);
    EXPECT_EQ(events[1].installerType, 0);
    EXPECT_EQ(events[1].source, 1);
    EXPECT_EQ(events[2].state, 5);
    EXPECT_EQ(events[2].failureReason, "PAL: timeout");
}

TEST_F(Loggers, SelfUpdateDownloadFailureWithoutAttributes)
{
    TelemetryDownloadEventLogger<SetTimer> logger;
    // Of the three calls only the last adds an event. The logger is called on the test's own
    // thread, so no delivery has to be awaited.
    logger.logEvent(2, {});
    logger.logEvent(7, {});
    logger.logEvent(4, QStringLiteral("PAL: download finished with error - 12"));
    ASSERT_EQ(recorded.installations.size(), 1u);
    const InstallationEvent& event = recorded.installations[0];
    EXPECT_EQ(event.phase, 2);
    EXPECT_EQ(event.state, 5);
    EXPECT_EQ(event.failureReason, "PAL: download finished with error - 12");
    EXPECT_EQ(event.packageName, "");
    EXPECT_EQ(event.packageVersion, "");
    EXPECT_EQ(event.secondsSincePhaseStarted, 0.0);
}

TEST_F(Loggers, RelocationsAndTheEndsOfBatches)
{
    ProductRelocationModel relocation;
    TelemetryRelocationEventLogger single;
    TelemetryBatchRelocationEventLogger batch;
    ProductRelocationTelemetry connector(relocation, single, batch);
    // Five signals, four events: the InProgress change is not recorded. The two numbers of a batch
    // signal are the failed count and then the succeeded count, so (2, 5) is recorded as 2 failed
    // and 5 succeeded.
    emitElsewhere([&] {
        emit relocation.succeeded(QStringLiteral("Bass"));
        emit relocation.failed(Error{"", "Folder missing", "D:\\Bass"}, QStringLiteral("Keys"));
        emit relocation.batchRelocationStateChanged(InProgress, 0, 0);
        emit relocation.batchRelocationStateChanged(PartialSuccess, 2, 5);
        emit relocation.batchRelocationStateChanged(Failure, 7, 0);
    });
    ASSERT_TRUE(delivered(4));
    ASSERT_EQ(recorded.relocations.size(), 2u);
    EXPECT_EQ(recorded.relocations[0].state, 3);
    EXPECT_EQ(recorded.relocations[0].packageName, "Bass");
    EXPECT_EQ(recorded.relocations[1].state, 5);
    EXPECT_EQ(recorded.relocations[1].failureReason, "Folder missing - D:\\Bass");
    ASSERT_EQ(recorded.batches.size(), 2u);
    EXPECT_EQ(recorded.batches[0].state, 4);
    EXPECT_EQ(recorded.batches[0].failedCount, 2u);
    EXPECT_EQ(recorded.batches[0].succeededCount, 5u);
    EXPECT_EQ(recorded.batches[1].state, 5);

    // The code passed to a logger is not the state found in the event: a recorded success has
    // state 3, while 3 passed in here adds nothing and the count stays at 4.
    single.logRelocation(QStringLiteral("x"), 3, {});
    batch.logBatchRelocation(3, 0, 0);
    EXPECT_EQ(recorded.count(), 4u);
}

} // namespace
} // namespace zel::cloud::client
