// The installation and the wait on their own, with the event logger reporting to a recording
// telemetry target: real stand-in setup programs and real child processes.
#include "RealInstallation.h"
#include "RealWaitForProcess.h"
#include "TelemetryInstallationEventLogger.h"
#include "UpdaterInstallation.h"
#include "UpshiftTestSupport.h"

#include "GlobalTelemetry.h"

#include <oslayer/HostPath.h>
#include <oslayer/SystemRoot.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace zel::cloud::client::selfupdatehelper::test {
namespace {

using namespace std::chrono_literals;

// Keeps each record in the order it was tracked, so a test can check both the number of records
// and their fields.
class RecordingTelemetry : public TelemetryDoNothing {
public:
    // Reports itself as enabled, so code that asks first still sends its records here.
    bool isEnabled() const override { return true; }
    void trackInstallation(const InstallationEvent& event) override { events.push_back(event); }
    std::vector<InstallationEvent> events;
};

// Gives each test a Qt application, a recording target behind the global telemetry and a logger
// for package "Orvane" 2.0.0 with source 1. The steps under test get the logger's address, so they
// must be destroyed before the fixture.
class Steps : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_application = std::make_unique<QCoreApplication>(m_argc, m_argv);
        GlobalTelemetry::instance().setTelemetry(&telemetry);
        logger.setPackageInfo("Orvane", "2.0.0", 1);
    }
    // The global object holds a plain pointer to a member of this fixture, so it must let go
    // before the fixture is destroyed.
    void TearDown() override { GlobalTelemetry::instance().setTelemetry(nullptr); }

    // Builds a fresh step for an installer path, using C:\work as its working folder. The caller
    // owns the step and starts it.
    std::unique_ptr<RealInstallation> installation(const std::string& installerPath)
    {
        const auto configuration = updaterInstallerConfiguration(QString::fromStdString(installerPath),
            QString::fromStdString(zel::os::systemRoot() + "/drives/C/work"));
        return std::make_unique<RealInstallation>(configuration, &logger);
    }

    RecordingTelemetry telemetry;
    TelemetryInstallationEventLogger<QElapsedTimer> logger;

private:
    // QCoreApplication keeps a reference to the count and the argument array. They are declared
    // before m_application, so they are destroyed after it.
    int m_argc = 1;
    char m_name[6] = "steps";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_application;
};

struct FailureCase {
    const char* name;
    const char* installer; // below C:\dl
    const char* behaviour; // null: no file at all
    const char* reason;
};

// Every way to fail must look the same from outside: Running, then Failed, and one telemetry
// record whose text tells the cases apart. This holds even where no program can be run, as with a
// wrong extension or a missing file.
TEST_F(Steps, AFailedInstallationReportsTheLibrarysTextAndKeepsTheInstaller)
{
    const FailureCase cases[] = {
        {"unknown extension", "Setup.txt", "{}", "The configuration is not valid"},
        {"missing installer", "Missing.exe", nullptr, "The installer could not be found"},
        {"error exit code", "Setup.exe", R"({"exitCode": 15})", "An error occurred while running the installer"},
        {"killed by a signal", "Crash.exe", R"({"crash": true})", "An error occurred while running the installer"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        telemetry.events.clear();
        // Without a behaviour just the path is formed and nothing is written, which makes the
        // "missing installer" case.
        const std::string path = c.behaviour ? writeInstaller(c.installer, c.behaviour)
                                             : zel::os::systemRoot() + "/drives/C/dl/" + c.installer;
        auto step = installation(path);
        // The latch is connected before start, so a failure that comes at once is still counted
        // and the wait below returns.
        SignalLatch failed(step.get(), &Installation::failed);
        QSignalSpy statuses(step.get(), &Installation::statusChanged);
        step->start();
        ASSERT_TRUE(failed.wait());
        // The latch opens inside the emission of failed, when the worker may still be busy.
        // Waiting for the worker first lets the checks below read the status, the spy and the
        // records after it is done.
        step->waitForWorker();
        EXPECT_EQ(step->status(), Installation::Failed);
        ASSERT_EQ(statuses.count(), 2);
        EXPECT_EQ(statuses[0][0].value<Installation::Status>(), Installation::Running);
        EXPECT_EQ(statuses[1][0].value<Installation::Status>(), Installation::Failed);
        // A failed run must leave the installer in place for another try. In the case without a
        // file the expected answer is false.
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(path)), c.behaviour != nullptr);
        ASSERT_EQ(telemetry.events.size(), 1u);
        const InstallationEvent& event = telemetry.events[0];
        // Phase 4 is "Installation" and state 4 is "Failed" in the telemetry's texts.
        EXPECT_EQ(event.phase, 4);
        EXPECT_EQ(event.state, 4);
        EXPECT_EQ(event.failureReason, c.reason);
        // No phase was timed in this test, so the duration stays zero.
        EXPECT_EQ(event.secondsSincePhaseStarted, 0.0);
        EXPECT_EQ(event.packageName, "Orvane");
        EXPECT_EQ(event.packageVersion, "2.0.0");
        EXPECT_EQ(event.source, 1);
    }
}

TEST_F(Steps, ASuccessReportsFullProgressAndDeletesTheInstaller)
{
    // The pause of 400 ms keeps the first run going while the second start below arrives; with an
    // instant installer that call could come too late to be a repeated one.
    const std::string path = writeInstaller("Setup.exe", R"({"sleepMs": 400})");
    auto step = installation(path);
    // The latch waits for the signal from whichever thread emits it, and the spy counts how often
    // it came. Together they show that the ignored second start gave no second success.
    SignalLatch succeededOnce(step.get(), &Installation::succeeded);
    QSignalSpy succeeded(step.get(), &Installation::succeeded);
    QSignalSpy progress(step.get(), &Installation::progressChanged);
    step->start();
    step->start(); // ignored while it runs
    ASSERT_TRUE(succeededOnce.wait());
    step->waitForWorker();
    EXPECT_EQ(succeeded.count(), 1);
    EXPECT_EQ(installerRuns().size(), 1u);
    EXPECT_EQ(step->status(), Installation::Succeeded);
    EXPECT_EQ(step->progress(), 1.0f);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last()[0].toFloat(), 1.0f);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    ASSERT_EQ(telemetry.events.size(), 1u);
    EXPECT_EQ(telemetry.events[0].state, 3);
    EXPECT_TRUE(telemetry.events[0].failureReason.isEmpty());
}

// The process is checked up to ten times with a pause of 5 ms between checks, so the failing case
// takes a fraction of a second while the sleeping child lasts far longer.
TEST_F(Steps, TheWaitEndsWithTheProcessOrAfterTenChecks)
{
    QProcess running;
    running.start("sleep", {"60"});
    ASSERT_TRUE(running.waitForStarted());
    struct Case {
        quint32 processId;
        WaitForProcess::Status outcome;
    };
    for (const Case& c : {Case{endedProcessId(), WaitForProcess::Succeeded},
             Case{quint32(running.processId()), WaitForProcess::Failed}}) {
        telemetry.events.clear();
        RealWaitForProcess wait(c.processId, &logger, 5ms);
        // All four signals write to one list, which makes their relative order checkable; separate
        // spies would give just the counts.
        std::vector<QString> order;
        QObject::connect(&wait, &WaitForProcess::statusChanged,
            [&](WaitForProcess::Status s) { order.push_back(QString("status %1").arg(int(s))); });
        QObject::connect(&wait, &WaitForProcess::succeeded, [&] { order.push_back("succeeded"); });
        QObject::connect(&wait, &WaitForProcess::failed, [&] { order.push_back("failed"); });
        QObject::connect(&wait, &WaitForProcess::finished, [&] { order.push_back("finished"); });
        wait.start();
        const bool ended = c.outcome == WaitForProcess::Succeeded;
        // The list is compared right after start returns, without an event loop, so the whole wait
        // must take place inside start. The new status is announced before the signal for the
        // outcome, and finished comes last in both cases.
        EXPECT_EQ(order, (std::vector<QString>{"status 1", QString("status %1").arg(int(c.outcome)), ended ? "succeeded" : "failed", "finished"}));
        EXPECT_EQ(wait.status(), c.outcome);
        // A wait that succeeds leaves no record, since the installation that follows reports its
        // own outcome. A timeout ends the update, so it is reported.
        ASSERT_EQ(telemetry.events.size(), ended ? 0u : 1u);
        if (!ended) {
            EXPECT_EQ(telemetry.events[0].failureReason, "Timeout while waiting for Orvane to exit");
        }
    }
    running.kill();
    running.waitForFinished();
}

// A clock the test sets: the logger's only source of the seconds it reports.
struct SetClock {
    // Starting the clock leaves ms alone. A phase that starts it again therefore still reports the
    // time set by the test, here 1.5 seconds.
    void start() { started = true; }
    // False until the first start, which is how the test reaches the case of an event without a
    // running clock.
    bool isValid() const { return started; }
    qint64 elapsed() const { return ms; }
    bool started = false;
    qint64 ms = 0;
};

// Sends every event number from 0 to 13 through the logger and checks that just 3, 4, 7 and 8
// become records. The success events drop the given text, and the failure events carry it as the
// reason.
TEST(EventLogger, EventsBecomeRecordsOfTheirPhase)
{
    RecordingTelemetry telemetry;
    GlobalTelemetry::instance().setTelemetry(&telemetry);
    TelemetryInstallationEventLogger<SetClock> logger;
    // The size is given in bytes and reported in whole MiB: 5 * 1048576 + 123 bytes become 5, with
    // the rest cut off.
    logger.setAttributes("Orvane", "2.0.0", (5u << 20) + 123, 2, 2, 1);
    logger.logEvent(3, "ignored"); // download succeeded, no clock yet
    // Starts the clock without sending a record. Event 3 above came before it and so reports 0.0
    // seconds.
    logger.logEvent(1, {});
    logger.timer().ms = 1500;
    logger.logEvent(4, "no network"); // download failed
    // None of these may add a record, not even with a text; 0 and 13 lie just outside the range of
    // events 1 to 12.
    for (const int silent : {2, 6, 9, 10, 11, 12, 0, 13})
        logger.logEvent(silent, "nothing");
    logger.logEvent(5, {});
    logger.logEvent(7, {});
    logger.logEvent(8, "broken");
    // The recording target is a local variable, so the global pointer is cleared before it goes
    // out of scope.
    GlobalTelemetry::instance().setTelemetry(nullptr);

    struct Sent {
        qint32 phase, state;
        double seconds;
        const char* reason;
    };
    const Sent expected[] = {{2, 3, 0.0, ""}, {2, 4, 1.5, "no network"}, {4, 3, 1.5, ""}, {4, 4, 1.5, "broken"}};
    // Stops the test on a wrong count, so the loop below cannot read past the end of the recorded
    // events.
    ASSERT_EQ(telemetry.events.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const InstallationEvent& event = telemetry.events[i];
        EXPECT_EQ(event.phase, expected[i].phase) << i;
        EXPECT_EQ(event.state, expected[i].state) << i;
        EXPECT_DOUBLE_EQ(event.secondsSincePhaseStarted, expected[i].seconds) << i;
        EXPECT_EQ(event.failureReason, expected[i].reason) << i;
        EXPECT_EQ(event.installerSizeMiB, 5u);
        EXPECT_EQ(event.installerType, 2);
        EXPECT_EQ(event.source, 2);
        EXPECT_EQ(event.downloadBackend, 1);
    }
}

} // namespace
} // namespace zel::cloud::client::selfupdatehelper::test
