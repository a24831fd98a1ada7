// The client program headless on the test's own machine, sending to the test's telemetry service,
// which refuses every upload: what the run recorded stays in the cache file.
#include "TrovaFixture.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <filesystem>

namespace zel::cloud::client {
namespace {

using zel::trova::test::eventNames;

class ClientTelemetry : public zel::trova::test::TrovaTest {
protected:
    // Every wait is on the event it checks; the bound is for a hang only, as a loaded machine
    // may take many seconds to start a client, to upload or to end one.
    static constexpr int kHangBound = 120000;

    void SetUp() override
    {
        TrovaTest::SetUp();
        service.setDefaultAnswer(zel::trova::test::Answer::Unavailable);
        writeRegistryText("Orvane", "trova-configuration", "1 " + service.uploadUrl());
    }

    static void prepare(QProcess& client)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_QUICK_BACKEND", "software"); // once the window is a Qt Quick view
        environment.insert("ZEL_CLIENT_DISABLE_FILE_LOGGING", "1");
        environment.insert("QT_LOGGING_RULES", "*.debug=true\nqt.*.debug=false");
        client.setProcessEnvironment(environment);
        client.setProcessChannelMode(QProcess::SeparateChannels);
    }

    // Starts the client and waits until its worker tried its first upload.
    void run(QProcess& client, std::size_t uploadsBefore)
    {
        prepare(client);
        client.start(ORVANE_CLIENT_BINARY, QStringList());
        ASSERT_TRUE(client.waitForStarted(kHangBound));
        // Started once the banner is out and the worker tried its first upload.
        QString log;
        QDeadlineTimer deadline(kHangBound);
        while (!log.contains("Starting Orvane") && !deadline.hasExpired() && client.state() == QProcess::Running) {
            client.waitForReadyRead(100);
            log += QString::fromUtf8(client.readAllStandardError());
        }
        ASSERT_TRUE(log.contains("Starting Orvane")) << log.toStdString();
        ASSERT_TRUE(service.waitForUploads(uploadsBefore + 1, std::chrono::milliseconds(kHangBound)));
    }

    void end(QProcess& client, int signal)
    {
        ::kill(pid_t(client.processId()), signal);
        ASSERT_TRUE(client.waitForFinished(kHangBound));
    }

    std::string clientCache() const
    {
        QDirIterator found(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")), {"trova_cache"}, QDir::Files,
            QDirIterator::Subdirectories);
        return found.hasNext() ? found.next().toStdString() : std::string();
    }
};

TEST_F(ClientTelemetry, EndedBySignalTheRunIsInTheOwnerOnlyCache)
{
    QProcess first;
    run(first, 0);
    end(first, SIGTERM);
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(registryDword("Orvane", "trova-init"), 0u);

    cachePath = clientCache();
    ASSERT_FALSE(cachePath.empty());
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(cachePath).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const nlohmann::json cached = cacheFile();
    ASSERT_EQ(eventNames(cached), (std::vector<std::string>{"Application start", "Application end"}));
    EXPECT_EQ(cached[0]["properties"]["Abnormal termination"], 0);
    const nlohmann::json& end = cached[1]["properties"];
    for (const char* name : {"Feature:ProductViewStyle:LastUsed", "Feature:InstallAllFullProducts:ClickCount",
             "Feature:ProductDetailView:OpenCount", "Feature:UpdatesNotInstalled:Count"})
        EXPECT_TRUE(end.contains(name)) << name;
    EXPECT_EQ(end["App version build"], 103);
}

// A second start hands its arguments to the running client and ends: it leaves the running
// client's marker and cache alone and reports nothing itself.
TEST_F(ClientTelemetry, SecondStartLeavesTheRunningClientsTelemetryAlone)
{
    QProcess primary;
    run(primary, 0);
    QProcess secondary;
    prepare(secondary);
    secondary.start(ORVANE_CLIENT_BINARY, {"--url", "velmora-client://open"});
    ASSERT_TRUE(secondary.waitForFinished(kHangBound));
    EXPECT_EQ(secondary.exitCode(), 0);
    EXPECT_EQ(registryDword("Orvane", "trova-init"), 1u);
    end(primary, SIGTERM);

    cachePath = clientCache();
    const nlohmann::json cached = cacheFile();
    EXPECT_EQ(eventNames(cached), (std::vector<std::string>{"Application start", "Application end"}));
    EXPECT_EQ(cached[0]["properties"]["Abnormal termination"], 0);
}

TEST_F(ClientTelemetry, KilledRunIsReportedByTheNextOne)
{
    QProcess killed;
    run(killed, 0);
    end(killed, SIGKILL);
    EXPECT_EQ(registryDword("Orvane", "trova-init"), 1u);

    QProcess next;
    run(next, service.uploads().size());
    end(next, SIGTERM);
    cachePath = clientCache();
    const nlohmann::json cached = cacheFile();
    ASSERT_FALSE(cached.empty());
    EXPECT_EQ(cached[0]["event"], "Application start");
    EXPECT_EQ(cached[0]["properties"]["Abnormal termination"], 1);
}

} // namespace
} // namespace zel::cloud::client
