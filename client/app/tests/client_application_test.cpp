// ClientApplication in this process, with its real members, on a fresh machine per test.
#include "InstallerManager.h"
#include "HeldInstallerRun.h"
#include "oslayer/Power.h"
#include "startup/ClientApplication.h"
#include "startup/TypeRegistrations.h"
#include "views/SystemTray.h"
#include "window/MainWindow.h"
#include "LogModel.h"

#include <QMenu>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zel::cloud::client;

namespace {

// Shared with capture, because a Qt message handler is a plain function and cannot carry state;
// SetUp empties it for each test.
QStringList g_log;

void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // The category may be null. Messages of other categories are dropped while this handler is
    // installed.
    if (context.category && QByteArray(context.category) == "Application.members")
        g_log.append(message);
}

class ClientApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both variables have to be set before a test creates the application and its windows,
        // which is when Qt reads them.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
        QCoreApplication::setOrganizationName("Velmora");
        QCoreApplication::setApplicationName("Orvane");
        // The registrations are process-wide, so only the first test makes them.
        static bool registered = false;
        if (!registered) {
            registerMetaTypes();
            registerQmlTypes();
            registered = true;
        }
        g_log.clear();
    }

    // Qt's application object keeps referring to argc and argv while it lives; as fixture members
    // they outlast the application, which is local to each test.
    int argc = 1;
    char name[8] = "Orvane";
    char* argv[2] = {name, nullptr};
};

} // namespace

TEST_F(ClientApplicationTest, QuitsWithZeroAndDestroysMembersInReverseOrder)
{
    QLoggingCategory::setFilterRules("Application.members.debug=true");
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    {
        // The inner block destroys the application while capture is still installed, so the lines
        // logged by its destruction reach g_log.
        ClientApplication app(argc, argv);
        ASSERT_TRUE(app.isPrimaryInstance());
        EXPECT_EQ(zel::os::threadExecutionState(),
            zel::os::ES_CONTINUOUS | zel::os::ES_DISPLAY_REQUIRED | zel::os::ES_SYSTEM_REQUIRED);
        // Fires once exec runs the event loop, so the quit is requested from inside it.
        QTimer::singleShot(0, &app, &ClientApplication::requestQuit);
        EXPECT_EQ(app.exec(), 0);
    }
    qInstallMessageHandler(previous);
    ASSERT_FALSE(g_log.isEmpty());
    EXPECT_EQ(g_log.first(), "destroyed WelcomePopupModel");
    EXPECT_EQ(g_log.last(), "destroyed OVRobotXmlRpcServer");
    const auto position = [](const QString& name) { return g_log.indexOf("destroyed " + name); };
    // Built later, destroyed earlier.
    EXPECT_LT(position("PrimaryInstanceDispatcher"), position("VelmoApi"));
    EXPECT_LT(position("VelmoApi"), position("Configuration"));
    EXPECT_LT(position("Configuration"), position("settings"));
    EXPECT_LT(position("settings"), position("workerThread"));
}

TEST_F(ClientApplicationTest, CloseIsRefusedWhileInstallationsRunAndAllowedAfterwards)
{
    ClientApplication app(argc, argv);
    ASSERT_TRUE(app.isPrimaryInstance());
    QSignalSpy logged(&app.logModel(), &LogModel::logged);
    // Construction waits until the run is in progress. Declared after app, the object is destroyed
    // first and releases the pool thread even when an assertion ends the test early.
    test::HeldInstallerRun installation(app.installerManager());
    EXPECT_EQ(app.activityState(), 2);

    bool quitWhileBusy = true;
    QTimer::singleShot(0, &app, [&] {
        app.requestQuit();
        // Fires only if the loop survived the refused request; had that request ended it,
        // quitWhileBusy would still be true at the check.
        QTimer::singleShot(200, &app, [&] {
            quitWhileBusy = false;
            // Waits until the queue is idle, so the next request meets no running installation.
            installation.release();
            app.requestQuit();
        });
    });
    // Keeps the test from hanging if the close is never granted: exit code 7 then fails the check
    // for 0.
    QTimer::singleShot(30000, &app, [&] { app.exit(7); });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_FALSE(quitWhileBusy);

    // Waits, up to 5 seconds, only when no message has arrived yet.
    ASSERT_TRUE(logged.count() >= 1 || logged.wait(5000));
    const auto message = logged.first().first().value<LogMessage>();
    EXPECT_EQ(message.severity, ErrorWarningViewModel::Error);
    EXPECT_EQ(message.title, "Cannot close right now");
    EXPECT_EQ(message.description, "Please wait until all installations are finished.");
    EXPECT_EQ(message.descriptionTextFormat, Qt::RichText);
    // One message for two requests: the granted one logs nothing.
    EXPECT_EQ(logged.count(), 1);
}

TEST_F(ClientApplicationTest, TheTraysAboutShowsTheWindowWithTheAboutDialog)
{
    ClientApplication app(argc, argv);
    ASSERT_TRUE(app.isPrimaryInstance());
    ASSERT_NE(app.mainWindow(), nullptr);
    QQuickItem* about = app.mainWindow()->rootObject()->findChild<QQuickItem*>("qmlAboutDialog");
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->isVisible());
    bool windowShown = false;
    bool aboutShown = false;
    QTimer::singleShot(0, &app, [&] {
        app.systemTray()->menu()->actions().at(0)->trigger();
        // Lets events posted by the action be handled before the visibility is read; both flags
        // are taken before the quit and checked after the loop.
        QCoreApplication::processEvents();
        windowShown = app.mainWindow()->isVisible();
        aboutShown = about->isVisible();
        app.requestQuit();
    });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_TRUE(windowShown);
    EXPECT_TRUE(aboutShown);
}
