// Upshift as the client starts it: a real process with real children, judged by its exit code,
// its debug output and what it leaves on the test's machine.
#include "UpshiftTestSupport.h"

#include <oslayer/HostPath.h>
#include <testsupport/WaitUntil.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

namespace zel::cloud::client::selfupdatehelper::test {
namespace {

// The exit code starts at -1, a value that a finished process does not report on Unix, where codes
// run from 0 to 255.
struct Outcome {
    int exitCode = -1;
    QString output;
};

QProcessEnvironment headless()
{
    // Starting from the test's own environment lets the updater and its children see the same test
    // machine, including the data folder in which the telemetry cache is looked up.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_QUICK_BACKEND", "software"); // the offscreen platform has no OpenGL here
    return environment;
}

// Runs the updater to its end and returns its exit code with all its output. A failed start or a
// timeout is noted as a test failure but does not stop the caller, which then goes on with what
// was read.
Outcome runUpshift(const QStringList& arguments, int timeoutMs = 20000)
{
    QProcess upshift;
    upshift.setProcessEnvironment(headless());
    // Both output channels arrive as one text, so a test can look for a message without knowing
    // which channel it was written to.
    upshift.setProcessChannelMode(QProcess::MergedChannels);
    upshift.start(UPSHIFT_BINARY, arguments);
    EXPECT_TRUE(upshift.waitForStarted(10000));
    EXPECT_TRUE(upshift.waitForFinished(timeoutMs)) << upshift.readAll().toStdString();
    return Outcome{upshift.exitCode(), QString::fromUtf8(upshift.readAll())};
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return zel::test::waitUntil(condition, std::chrono::milliseconds(timeoutMs));
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The service is set up before each test body, so every updater started there finds the refusing
// address and leaves its events in the cache.
class UpshiftProgram : public ::testing::Test {
protected:
    std::unique_ptr<RefusingTelemetryService> telemetry = std::make_unique<RefusingTelemetryService>();
};

// Apart from the first case, which lacks an argument, each case has four arguments and a bad
// process id: text, trailing letters, an empty string, zero, a sign, or a number too large.
// 4294967296 is one more than the largest 32-bit value and would become 0 if it were cut to 32
// bits.
TEST_F(UpshiftProgram, ABadCommandLineIsAUsageErrorAndInstallsNothing)
{
    const std::string installer = writeInstaller("Setup.exe");
    const std::string client = clientFolder();
    const QStringList rest{qs(installer), qs(client), "2.0.0"};
    const std::vector<QStringList> cases{
        {qs(installer), qs(client), "2.0.0"}, // three arguments
        QStringList{"abc"} + rest,
        QStringList{"12x"} + rest,
        QStringList{""} + rest,
        QStringList{"0"} + rest,
        QStringList{"-5"} + rest,
        QStringList{"+5"} + rest,
        QStringList{"99999999999"} + rest,
        QStringList{"4294967296"} + rest,
    };
    for (const QStringList& arguments : cases) {
        const Outcome run = runUpshift(arguments);
        EXPECT_EQ(run.exitCode, 255) << arguments.join(' ').toStdString(); // -1
        EXPECT_TRUE(run.output.contains("Usage: ")) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("<pid> <installerPath> <installPath> <packageVersion>"));
    }
    // Checked once after all the runs, since the log and the files would show a trace of any of
    // them.
    EXPECT_TRUE(installerRuns().empty());
    EXPECT_TRUE(QFileInfo::exists(qs(installer)));
    EXPECT_FALSE(clientStarted(client));
}

// What a successful update leaves: the installer ran once with its own defaults and the working
// folder as TMP, its file is gone, the client was started, and the telemetry holds event 7.
void expectSuccess(const Outcome& run, const std::string& installer, const std::string& client)
{
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("Starting installer"));
    EXPECT_TRUE(run.output.contains("Starting Orvane..."));
    const nlohmann::json runs = installerRuns();
    ASSERT_EQ(runs.size(), 1u) << run.output.toStdString();
    const auto argv = runs[0]["argv"].get<std::vector<std::string>>();
    // The first entry is the program's own path, so the comparison starts at the second.
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.end()),
        (std::vector<std::string>{"/s", "PRAXIDE_COMPONENT_SELECTED=FALSE"}));
    // The installer sees its working folder as a path of the platform, while the test knows the
    // host path, so the latter is translated before comparing.
    EXPECT_EQ(runs[0]["TMP"], zel::os::fromHostPath(workingFolder()));
    EXPECT_FALSE(QFileInfo::exists(qs(installer)));
    // The client is a separate process and may write its marker after the updater has ended, hence
    // a wait instead of a single check.
    EXPECT_TRUE(waitFor([&] { return clientStarted(client); }));
    // Ours alone while it ran, the working folder goes with the updater.
    EXPECT_FALSE(QFileInfo::exists(qs(workingFolder())));

    // Read after the updater has ended. The refused uploads keep the event in the cache.
    const auto installations = cachedEventProperties(cachedEvents(), "Installation");
    ASSERT_EQ(installations.size(), 1u);
    expectUpdaterEvent(installations[0], "Succeeded", "");
}

TEST_F(UpshiftProgram, AClientThatHasEndedIsUpdatedAtOnce)
{
    const std::string installer = writeInstaller("Setup.exe");
    const std::string client = clientFolder();
    // The fifth argument is ignored.
    const Outcome run = runUpshift({QString::number(endedProcessId()), qs(installer), qs(client), "2.0.0", "extra"});
    // A line with a single dot stands for one check that found the client still running. There
    // must be none when it had ended before.
    EXPECT_FALSE(run.output.contains("\n.\n")) << run.output.toStdString();
    expectSuccess(run, installer, client);
}

TEST_F(UpshiftProgram, TheInstallerPathMayBeAPlatformPath)
{
    const std::string installer = writeInstaller("Setup.exe");
    const std::string client = clientFolder();
    // The same file is given as a platform path here, while expectSuccess looks for it by its host
    // path. Its removal shows that both name one file.
    const Outcome run = runUpshift({QString::number(endedProcessId()), "C:\\dl\\Setup.exe", qs(client), "2.0.0"});
    expectSuccess(run, installer, client);
}

TEST_F(UpshiftProgram, WaitsForARunningClientToEnd)
{
    const std::string installer = writeInstaller("Setup.exe");
    const std::string client = clientFolder();
    QProcess running;
    running.start("sleep", {"3"});
    ASSERT_TRUE(running.waitForStarted());
    // Nobody reaps it while the test waits: as a zombie it has ended all the same.
    const Outcome run = runUpshift({QString::number(running.processId()), qs(installer), qs(client), "2.0.0"});
    // QString::count also counts overlapping matches. Two dot lines in a row share a newline, and
    // each of them is still counted.
    const int checks = run.output.count(QRegularExpression("(^|\\n)\\.\\n"));
    // The count is a range because the updater's own start uses up part of the client's three
    // seconds, and how much depends on the machine.
    EXPECT_GE(checks, 1) << run.output.toStdString();
    EXPECT_LE(checks, 4);
    expectSuccess(run, installer, client);
}

// The updater stays open with its message in this case, so runUpshift, which expects it to end,
// cannot be used. The test reads the output while the process runs and stops it itself.
TEST_F(UpshiftProgram, AClientThatKeepsRunningEndsTheWaitAfterTenChecks)
{
    const std::string installer = writeInstaller("Setup.exe");
    const std::string client = clientFolder();
    QProcess running;
    running.start("sleep", {"60"});
    ASSERT_TRUE(running.waitForStarted());

    QProcess upshift;
    upshift.setProcessEnvironment(headless());
    upshift.setProcessChannelMode(QProcess::MergedChannels);
    upshift.start(UPSHIFT_BINARY, {QString::number(running.processId()), qs(installer), qs(client), "2.0.0"});
    ASSERT_TRUE(upshift.waitForStarted());
    QString output;
    QDeadlineTimer deadline(20000);
    // Ends on the message, on the deadline or when the updater stops. Each round waits at most 100
    // ms, so a silent updater cannot block the loop past its deadline for long.
    while (!output.contains("Timeout while waiting for Orvane to exit") && !deadline.hasExpired()
        && upshift.state() == QProcess::Running) {
        upshift.waitForReadyRead(100);
        output += QString::fromUtf8(upshift.readAll());
    }
    ASSERT_TRUE(output.contains("Timeout while waiting for Orvane to exit")) << output.toStdString();
    EXPECT_EQ(output.count(QRegularExpression("(^|\\n)\\.\\n")), 10) << output.toStdString();
    // The window now offers only Close; nothing else happens while it is shown.
    EXPECT_FALSE(upshift.waitForFinished(300));
    // The updater is killed before the files are checked, so nothing can change them any more.
    upshift.kill();
    upshift.waitForFinished();
    running.kill();
    running.waitForFinished();

    EXPECT_FALSE(output.contains("Starting installer"));
    EXPECT_TRUE(installerRuns().empty());
    EXPECT_TRUE(QFileInfo::exists(qs(installer)));
    EXPECT_FALSE(clientStarted(client));
}

} // namespace
} // namespace zel::cloud::client::selfupdatehelper::test
