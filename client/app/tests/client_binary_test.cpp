// The real client program, headless, each test on its own machine.
#include "gp/RegistryKey.h"
#include "oslayer/LocalSockets.h"
#include "singleinstance/PrimaryInstanceDispatcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <gtest/gtest.h>

#include <testsupport/WaitUntil.h>

#include <csignal>
#include <memory>

namespace {

constexpr int kBoundMs = 60000;

// Points the client's telemetry at a loopback port nobody listens on: each upload fails at once
// instead of waiting out its time limit for an address that is not configured, so a quit is quick.
void refuseTelemetryUploads()
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("1 http://127.0.0.1:%1/track").arg(probe.serverPort());
    probe.close();
    ZEL::GP::RegistryKey key;
    ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(key, "Orvane", 15));
    ASSERT_TRUE(key.setString("trova-configuration", address.toStdString()));
}

// One client process; killed when the test ends if it still runs.
class Client {
public:
    explicit Client(const QStringList& arguments = {})
    {
        refuseTelemetryUploads();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // The offscreen platform has no OpenGL here; the window draws in software.
        environment.insert("QT_QUICK_BACKEND", "software");
        environment.insert("QT_LOGGING_RULES", "*.debug=true\nqt.*.debug=false");
        environment.insert("ZEL_CLIENT_DISABLE_FILE_LOGGING", "1");
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(ORVANE_CLIENT_BINARY, arguments);
    }
    ~Client()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(kBoundMs);
        }
    }

    // Waits until the log holds the text; false when the process ends or the bound passes first.
    bool waitForLog(const QString& text)
    {
        QDeadlineTimer deadline(kBoundMs);
        while (!deadline.hasExpired()) {
            m_log += QString::fromUtf8(m_process.readAllStandardError());
            if (m_log.contains(text))
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
        }
        return false;
    }

    // Exit code of a normal end; -1 when it did not end normally within the bound.
    int waitForExit()
    {
        if (!m_process.waitForFinished(kBoundMs) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_process.exitCode();
    }

    // Asks the client to end, as the system does at log-off or shutdown.
    void requestEnd() { ::kill(pid_t(m_process.processId()), SIGTERM); }

    void crash()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(kBoundMs);
    }

    const QString& log() const { return m_log; }

private:
    QProcess m_process;
    QString m_log;
};

const QString kBanner = "========================= Starting Orvane =========================";
const QString kUrl = "velmora-orvane://v1/add_product?upid=0c1d2e3f-4a5b-6c7d-8e9f-a0b1c2d3e4f5";

class ClientBinary : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "client_binary_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    std::unique_ptr<QCoreApplication> m_app;
};

} // namespace

TEST_F(ClientBinary, QuitsOnRequestWithZeroDestroyingMembersInReverseOrder)
{
    Client client;
    ASSERT_TRUE(client.waitForLog(kBanner)) << client.log().toStdString();
    client.requestEnd();
    ASSERT_EQ(client.waitForExit(), 0) << client.log().toStdString();

    QStringList destroyed;
    for (const QString& line : client.log().split('\n'))
        if (const int at = line.indexOf(QLatin1String("destroyed ")); at >= 0)
            destroyed << line.mid(at);
    ASSERT_FALSE(destroyed.isEmpty()) << client.log().toStdString();
    EXPECT_EQ(destroyed.first(), "destroyed WelcomePopupModel");
    EXPECT_EQ(destroyed.last(), "destroyed OVRobotXmlRpcServer");
}

TEST_F(ClientBinary, SecondStartHandsItsUrlToTheFirstAndEndsWithZero)
{
    Client primary;
    ASSERT_TRUE(primary.waitForLog(kBanner)) << primary.log().toStdString();

    Client secondary({"--url", kUrl});
    EXPECT_EQ(secondary.waitForExit(), 0);
    EXPECT_FALSE(secondary.log().contains(kBanner)) << "a second start shows nothing";

    // The primary's event loop read the message and reacted to it.
    EXPECT_TRUE(primary.waitForLog(kUrl)) << primary.log().toStdString();
}

TEST_F(ClientBinary, StartAfterACrashTakesOverTheStaleLockAndSocket)
{
    {
        Client crashed;
        ASSERT_TRUE(crashed.waitForLog(kBanner)) << crashed.log().toStdString();
        crashed.crash();
    }
    const QString socket = QString::fromStdString(zel::os::localSocketPath("Orvane_Singleton_0"));
    ASSERT_TRUE(QFile::exists(socket)) << "the crashed primary left its socket behind";

    Client next;
    ASSERT_TRUE(next.waitForLog(kBanner)) << next.log().toStdString();
    Client secondary;
    EXPECT_EQ(secondary.waitForExit(), 0);
    EXPECT_TRUE(next.waitForLog("Second start with")) << next.log().toStdString();
}

TEST_F(ClientBinary, PrimaryMovesPastANameThatAnotherProgramHolds)
{
    QLocalServer other;
    ASSERT_TRUE(other.listen(QString::fromStdString(zel::os::localSocketPath("Orvane_Singleton_0"))));

    Client primary;
    ASSERT_TRUE(primary.waitForLog(kBanner)) << primary.log().toStdString();
    EXPECT_TRUE(other.isListening());
    const QString next = QString::fromStdString(zel::os::localSocketPath("Orvane_Singleton_1"));
    EXPECT_TRUE(zel::test::waitUntil([&] { return QFile::exists(next); }, std::chrono::milliseconds(kBoundMs)));
}
