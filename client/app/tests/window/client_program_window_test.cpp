// The real client program in a real window on the test's own X server, on a fresh machine: what
// it shows first and on a later start, without any QML warning, and its end on SIGTERM.
#include "../TestSettings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <testsupport/QtWaitUntil.h>

#include <csignal>

namespace {

constexpr int kBoundMs = 60000;

class ClientProgram {
public:
    ClientProgram()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZEL_CLIENT_SELF_UPDATE", "skip");
        environment.insert("ZEL_CLIENT_DISABLE_FILE_LOGGING", "1");
        // No session bus: nothing the client keeps leaves the machine.
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        m_process.setProcessEnvironment(environment);
        m_process.start(ORVANE_CLIENT_BINARY, QStringList());
    }
    ~ClientProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kBoundMs);
        }
    }

    int terminate()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(kBoundMs) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }

    QString log() { return m_log += QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QString m_log;
};

// The colour of one point of the X screen.
QColor onScreen(const QPoint& point)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixelColor(0, 0);
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
}

// Waits until the screen shows the colour at the point (the first frame takes a moment).
bool waitForColour(const QPoint& point, const QColor& colour)
{
    return zel::test::waitUntilWithEvents(
        [&] { return near(onScreen(point), colour); }, std::chrono::milliseconds(kBoundMs));
}

void saveScreen(const QString& name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(SCREENSHOT_DIR "/%1.png").arg(name));
}

QStringList qmlWarnings(const QString& log)
{
    static const QRegularExpression problem(QStringLiteral("qrc:|file:|Binding loop|ReferenceError|TypeError|Unable to assign"));
    QStringList found;
    static const QRegularExpression warning(QStringLiteral("^\\[[^\\]]* [WCF]\\] "));
    for (const QString& line : log.split('\n')) {
        if (line.contains(warning) && line.contains(problem))
            found << line;
    }
    return found;
}

// Where the frame, at its saved place in the screen's corner, shows the welcome screen's button
// and the sign-in form's user-name field.
const QPoint kStartUpdateButton(254, 442);
const QPoint kUserNameField(620, 300);
const QColor kButtonBlue("#3e8cbb");
const QColor kFieldWhite("#ffffff");

} // namespace

TEST(ClientProgramWindow, AFreshStartShowsTheWelcomeScreen)
{
    ClientProgram client;
    ASSERT_TRUE(waitForColour(kStartUpdateButton, kButtonBlue)) << client.log().toStdString();
    EXPECT_FALSE(near(onScreen(kUserNameField), kFieldWhite));
    saveScreen("program-welcome-screen");
    EXPECT_EQ(client.terminate(), 0);
    EXPECT_EQ(qmlWarnings(client.log()).join('\n').toStdString(), "");
}

TEST(ClientProgramWindow, ALaterStartShowsTheSignInScreen)
{
    clientSettingsStore()->setValue("HideWelcomeScreen", true);
    ClientProgram client;
    const bool shown = waitForColour(kUserNameField, kFieldWhite);
    saveScreen("program-sign-in");
    ASSERT_TRUE(shown) << client.log().toStdString();
    EXPECT_EQ(client.terminate(), 0);
    EXPECT_EQ(qmlWarnings(client.log()).join('\n').toStdString(), "");
}
