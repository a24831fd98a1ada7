// The tray icon's menu and signals, and quitting through it while an installation runs. No tray
// host runs here, so the tests emit the icon's activation themselves.
#include "HeldInstallerRun.h"
#include "Configuration.h"
#include "i18n/Internationalization.h"
#include "startup/ClientApplication.h"
#include "startup/TypeRegistrations.h"
#include "views/DesktopNotifier.h"
#include "LogModel.h"
#include "views/SystemTray.h"
#include "views/ViewModels.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zel::cloud::client;

namespace {

class Tray : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
    }

    QStringList menuTexts(const SystemTray& tray) const
    {
        QStringList texts;
        for (const QAction* action : tray.menu()->actions())
            texts << action->text();
        return texts;
    }

    int argc = 1;
    char name[32] = "client_app_tests";
    char* argv[2] = {name, nullptr};
};

} // namespace

TEST_F(Tray, MenuIsTranslatedWhenBuiltAndKeepsItsLanguage)
{
    QApplication application(argc, argv);
    Configuration configuration;
    Internationalization i18n(&configuration);
    i18n.changeLanguage(QStringLiteral("de"));
    SystemTray tray(&application);
    EXPECT_EQ(menuTexts(tray), (QStringList{"Über", "Beenden"}));
    EXPECT_TRUE(tray.trayIcon()->isVisible());
    EXPECT_FALSE(tray.trayIcon()->icon().isNull());

    i18n.changeLanguage(QStringLiteral("fr"));
    EXPECT_EQ(menuTexts(tray), (QStringList{"Über", "Beenden"}));

    SystemTray untranslated(&application);
    EXPECT_EQ(menuTexts(untranslated), (QStringList{"About", "Quit"}));
}

TEST_F(Tray, ChoicesBecomeTheTraysSignals)
{
    QApplication application(argc, argv);
    SystemTray tray(&application);
    QStringList heard;
    QObject::connect(&tray, &SystemTray::openClient, [&] { heard << "open"; });
    QObject::connect(&tray, &SystemTray::aboutClient, [&] { heard << "about"; });
    QObject::connect(&tray, &SystemTray::quitClient, [&] { heard << "quit"; });

    struct Case {
        const char* what;
        std::function<void()> act;
        QStringList expected;
    };
    const QList<QAction*> actions = tray.menu()->actions();
    const Case cases[] = {
        {"About", [&] { actions[0]->trigger(); }, {"open", "about"}},
        {"Quit", [&] { actions[1]->trigger(); }, {"quit"}},
        {"a double click", [&] { emit tray.trayIcon()->activated(QSystemTrayIcon::DoubleClick); }, {"open"}},
        {"a single click", [&] { emit tray.trayIcon()->activated(QSystemTrayIcon::Trigger); }, {}},
        {"the context menu", [&] { emit tray.trayIcon()->activated(QSystemTrayIcon::Context); }, {}},
        {"an action of no menu", [&] { QAction other; tray.menuAction(&other); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        c.act();
        EXPECT_EQ(heard, c.expected);
    }
}

TEST_F(Tray, BalloonsAreReachableByName)
{
    QApplication application(argc, argv);
    auto* tray = new SystemTray(&application);
    auto* notifier = new DesktopNotifier(tray);
    EXPECT_EQ(notifier->parent(), tray);
    EXPECT_TRUE(QMetaObject::invokeMethod(tray, "showMessage", Q_ARG(QString, "Title"), Q_ARG(QString, "Text")));
    EXPECT_TRUE(QMetaObject::invokeMethod(notifier, "showServerNotification", Q_ARG(QString, "Text")));
}

TEST_F(Tray, QuitWhileInstallingLeavesTheClientRunningAndShowsWhy)
{
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("Orvane");
    static bool registered = false;
    if (!registered) {
        registerMetaTypes();
        registerQmlTypes();
        registered = true;
    }
    ClientApplication app(argc, argv);
    ASSERT_TRUE(app.isPrimaryInstance());
    ASSERT_NE(app.systemTray(), nullptr);
    ASSERT_NE(app.viewModels(), nullptr);
    // The main window joins the log model to the view model.
    ErrorWarningViewModel& errorWarning = app.viewModels()->errorWarning;
    test::HeldInstallerRun installation(app.installerManager());

    QAction* quit = app.systemTray()->menu()->actions().at(1);
    bool stillRunning = false;
    QTimer::singleShot(0, &app, [&] {
        quit->trigger();
        QObject::connect(&errorWarning, &ErrorWarningViewModel::modelUpdated, &app, [&] {
            stillRunning = true;
            installation.release();
            quit->trigger();
        });
    });
    QTimer::singleShot(30000, &app, [&] { app.exit(7); });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(errorWarning.title(), "Cannot close right now");
    EXPECT_EQ(errorWarning.description(), "Please wait until all installations are finished.");
    EXPECT_EQ(errorWarning.severity(), ErrorWarningViewModel::Error);
}
