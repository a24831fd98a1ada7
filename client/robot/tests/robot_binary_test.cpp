// The client program with --robotRpc, headless on its own machine, driven by Python's client.
#include "RemoteClient.h"
#include "gp/RegistryKey.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <memory>

using namespace zel::robot::testing;

namespace {

// Applies to each single wait, for a log line, for the exit and for the end of a killed process,
// not to a whole test.
constexpr int kBoundMs = 60000;

// A port nobody listens on right now.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The client's settings file in this test's XDG_CONFIG_HOME, with the server's port.
void setRobotPort(int port)
{
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Velmora";
    QDir().mkpath(folder);
    // WriteOnly truncates the file, so no setting from an earlier test survives. The destructor
    // flushes and closes it, so the content is complete once the function returns.
    QFile settings(folder + "/Orvane.conf");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QByteArray("[General]\nrobotRpcPort=") + QByteArray::number(port) + "\n");
}

// Telemetry at a loopback port nobody listens on: each upload fails at once instead of waiting
// out its time limit, so the client ends quickly.
void refuseTelemetryUploads()
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // Read the port before close(), as serverPort() returns 0 for a server that isn't listening.
    const int port = closed.serverPort();
    closed.close();
    ZEL::GP::RegistryKey key;
    ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(key, "Orvane", 15));
    ASSERT_TRUE(key.setString("trova-configuration", "1 http://127.0.0.1:" + std::to_string(port) + "/track"));
}

// Owns one client process and the stderr text collected from it. Output reaches log() only through
// waitForLog and waitForExit, so a test calls one of them before it looks at the log.
class RobotClient {
public:
    RobotClient()
    {
        // Done before the process starts, so the entry is already in place when the client comes
        // up.
        refuseTelemetryUploads();
        // Starting from the system environment keeps XDG_CONFIG_HOME, and with it the port
        // setting. The offscreen platform and the software renderer let the window's scene load
        // without a display or a GPU.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_QUICK_BACKEND", "software");
        environment.insert("ZEL_CLIENT_DISABLE_FILE_LOGGING", "1");
        environment.insert("ZEL_CLIENT_SELF_UPDATE", "skip");
        m_process.setProcessEnvironment(environment);
        // start() returns without waiting for the client to be up. Tests that call keywords use
        // waitForLog for that.
        m_process.start(ORVANE_CLIENT_BINARY, {"--robotRpc", "--robotQml"});
    }
    ~RobotClient()
    {
        // Reached with a live process when an assertion left the test early. Killing it and
        // waiting keeps it from holding its port during the next test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kBoundMs);
        }
    }
    // Returns true as soon as the collected log contains the text, and false when the time is up
    // or the client has ended without writing it. A client that dies at startup therefore fails
    // the test at once instead of after a minute.
    bool waitForLog(const QString& text)
    {
        QDeadlineTimer deadline(kBoundMs);
        while (!deadline.hasExpired() && !m_log.contains(text) && m_process.state() != QProcess::NotRunning) {
            // Short slices let the loop check the log, the process state and the deadline again
            // about every 100 ms. Appending to m_log also finds a text that arrived in two pieces.
            m_process.waitForReadyRead(100);
            m_log += QString::fromUtf8(m_process.readAllStandardError());
        }
        // Picks up what the client wrote just before it ended, which the loop may not have read.
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log.contains(text);
    }
    // Returns the exit code, or -1 for a timeout or a crash. QProcess must still regard the client
    // as running at the call: waitForFinished also returns false for a process it already knows to
    // have finished.
    int waitForExit()
    {
        if (!m_process.waitForFinished(kBoundMs) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        // Adds the rest of stderr, so that after a normal exit log() holds the complete output.
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_process.exitCode();
    }
    const QString& log() const { return m_log; }

private:
    QProcess m_process;
    QString m_log;
};

// Gives each test a QCoreApplication unless the process already has one, in which case m_app stays
// null.
class RobotBinary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static because QCoreApplication keeps referring to argc and argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "robot_binary_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    std::unique_ptr<QCoreApplication> m_app;
};

// Unwraps a successful answer: {"ok": 5} gives 5. An object without "ok" is returned whole, so a
// test can compare it directly with fault(code, text).
QJsonValue outcome(const QJsonValue& result)
{
    const QJsonObject object = result.toObject();
    return object.contains("ok") ? object["ok"] : object;
}

} // namespace

TEST_F(RobotBinary, ServesTheKeywordsAndStopsOnRequest)
{
    const int port = freePort();
    setRobotPort(port);
    RobotClient client;
    // The line names the port from the settings file, so it proves that the setting was read, and
    // no call goes out before the server listens.
    ASSERT_TRUE(client.waitForLog(QStringLiteral("Robot RPC server listening on 127.0.0.1:%1").arg(port)))
        << client.log().toStdString();

    // Answers are matched to calls by position, so results[3] belongs to the login call. The write
    // to usageDataEnabled precedes the read that checks it, and stop_remote_server comes last
    // because it ends the client.
    const QJsonArray results = callRemote(port, {
                                                    call("get_keyword_names"),
                                                    call("run_keyword", {"number_of_available_updates", QJsonArray{}}),
                                                    call("run_keyword", {"is_product_installed", QJsonArray{"Nothing"}}),
                                                    call("run_keyword", {"login_user_to_api", QJsonArray{"someone"}}),
                                                    call("get_library_information"),
                                                    // A "backend" view model and a named object of the window's scene.
                                                    call("run_keyword", {"preferences.usageDataEnabled =", QJsonArray{true}}),
                                                    call("run_keyword", {"preferences.usageDataEnabled", QJsonArray{}}),
                                                    call("run_keyword", {"qmlMainForm.objectName", QJsonArray{}}),
                                                    call("run_keyword", {"stop_remote_server", QJsonArray{}}),
                                                });
    // Guards the fixed indexes below against a batch that broke off early.
    ASSERT_EQ(results.size(), 9) << client.log().toStdString();
    const QJsonArray names = outcome(results[0]).toArray();
    for (const char* name : {"stop_remote_server", "login_user_to_api", "logout_user_from_api",
             "number_of_available_updates", "is_product_installed", "deploy_update"})
        EXPECT_TRUE(names.contains(name)) << name;
    // With --robotQml the "backend" view models and the scene's named objects have keywords too.
    for (const char* name : {"login.login", "login.login(QString,QString)", "updatesModel:row_count", "login.deleteLater",
             "preferences.usageDataEnabled =", "qmlMainForm.visible"})
        EXPECT_TRUE(names.contains(name)) << name;
    EXPECT_EQ(outcome(results[1]), (QJsonObject{{"status", "PASS"}, {"return", 0}}));
    EXPECT_EQ(outcome(results[2]), (QJsonObject{{"status", "PASS"}, {"return", false}}));
    // The login call passes a single argument and gets a fault instead of a status object. The
    // calls after it are still answered.
    EXPECT_EQ(outcome(results[3]), fault(-32401, "Not String, type=0"));
    EXPECT_EQ(outcome(results[4]), fault(-32601, "Method not found"));
    EXPECT_EQ(outcome(results[5]), (QJsonObject{{"status", "PASS"}, {"return", ""}}));
    EXPECT_EQ(outcome(results[6]), (QJsonObject{{"status", "PASS"}, {"return", true}}));
    EXPECT_EQ(outcome(results[7]), (QJsonObject{{"status", "PASS"}, {"return", "qmlMainForm"}}));
    EXPECT_EQ(outcome(results[8]), (QJsonObject{{"status", "PASS"}, {"return", ""}}));
    EXPECT_EQ(client.waitForExit(), 0) << client.log().toStdString();
    // Runs after waitForExit, which has appended the last output, so the check covers the login
    // argument up to the client's end.
    EXPECT_FALSE(client.log().contains("someone")) << "no keyword argument reaches the log";
}

TEST_F(RobotBinary, ATakenPortEndsTheClientWithOne)
{
    // Stays in scope for the whole test, so the port is still taken when the client tries to bind
    // it.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    setRobotPort(occupant.serverPort());
    RobotClient client;
    // No waitForLog is needed here: waitForExit collects the output that the next check searches.
    EXPECT_EQ(client.waitForExit(), 1) << client.log().toStdString();
    EXPECT_TRUE(client.log().contains("can't bind to port for robotframework")) << client.log().toStdString();
}

// Takes the keyword list from the client itself and calls every listed deleteLater, so newly
// exposed objects are covered without changing the test.
TEST_F(RobotBinary, DeleteLaterNeverBringsTheClientDown)
{
    const int port = freePort();
    setRobotPort(port);
    RobotClient client;
    ASSERT_TRUE(client.waitForLog(QStringLiteral("Robot RPC server listening on 127.0.0.1:%1").arg(port)))
        << client.log().toStdString();
    const QJsonArray listed = callRemote(port, {call("get_keyword_names")});
    ASSERT_EQ(listed.size(), 1) << client.log().toStdString();
    const QJsonArray names = outcome(listed[0]).toArray();

    // Every object with keywords, the "backend" view models and the scene's named objects alike,
    // has an owner that deletes it: the keyword stays listed, and each call is refused.
    std::vector<QJsonArray> calls;
    QStringList objects;
    for (const QJsonValue& name : names)
        if (name.toString().endsWith(".deleteLater")) {
            calls.push_back(call("run_keyword", {name.toString(), QJsonArray{}}));
            objects << name.toString();
        }
    // The loop above calls only what is listed, so a missing object would go unnoticed. These
    // names make sure the known view models are among them.
    for (const char* backend : {"startupError", "accountCreation", "downloader", "login", "preferences", "featureToggles",
             "i18n", "applicationState", "updatesModel", "fullProductsModel", "updatesScan",
             "fullProductsScan", "installedProductsScan", "installedProductsModel", "about",
             "selfUpdate", "errorWarningModel", "deployableProductsCheck", "usageLog",
             "contentInstallation", "changelog", "productRelocation", "productBatchRelocation",
             "welcomePopup"})
        EXPECT_TRUE(objects.contains(QString(backend) + ".deleteLater")) << backend;
    // The spelling with a signature doesn't end in ".deleteLater", so the loop doesn't collect it
    // and it is added by hand.
    calls.push_back(call("run_keyword", {"login.deleteLater()", QJsonArray{}}));
    const QJsonArray refused = callRemote(port, calls);
    ASSERT_EQ(refused.size(), static_cast<int>(calls.size())) << client.log().toStdString();
    // refused[i] answers calls[i]. On a mismatch the message prints the keyword, which is the
    // first entry of the call's argument array, for example "login.deleteLater".
    for (int i = 0; i < refused.size(); ++i)
        EXPECT_EQ(outcome(refused[i]), fault(-32602, "Cannot delete this object: the application or the QML engine owns it"))
            << calls[static_cast<std::size_t>(i)][1].toArray()[0].toString().toStdString();

    // The objects stay usable, and the client still ends normally on request.
    const QJsonArray after = callRemote(port, {
                                                  call("run_keyword", {"preferences.usageDataEnabled =", QJsonArray{true}}),
                                                  call("run_keyword", {"preferences.usageDataEnabled", QJsonArray{}}),
                                                  call("run_keyword", {"startupError.objectName", QJsonArray{}}),
                                                  call("run_keyword", {"qmlMainForm.objectName", QJsonArray{}}),
                                                  call("run_keyword", {"stop_remote_server", QJsonArray{}}),
                                              });
    ASSERT_EQ(after.size(), 5) << client.log().toStdString();
    EXPECT_EQ(outcome(after[0]), (QJsonObject{{"status", "PASS"}, {"return", ""}}));
    EXPECT_EQ(outcome(after[1]), (QJsonObject{{"status", "PASS"}, {"return", true}}));
    EXPECT_EQ(outcome(after[2]), (QJsonObject{{"status", "PASS"}, {"return", ""}}));
    EXPECT_EQ(outcome(after[3]), (QJsonObject{{"status", "PASS"}, {"return", "qmlMainForm"}}));
    EXPECT_EQ(outcome(after[4]), (QJsonObject{{"status", "PASS"}, {"return", ""}}));
    EXPECT_EQ(client.waitForExit(), 0) << client.log().toStdString();
}
