// The preferences view model kept equal with a real Configuration and its persistor on a worker
// thread, the settings file in the test's own folder; and the developer panel's setter rules.
#include "TelemetryDoNothing.h"
#include "Configuration.h"
#include "config/ConfigurationPersistor.h"
#include "DefaultLocations.h"
#include "views/DeveloperPreferencesViewModel.h"
#include "views/PreferencesViewModel.h"
#include "views/PreferencesViewModelConnector.h"

#include "TestSettings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace zel::cloud::client;

namespace {

// Keeps each value passed to setEnabled in order, repeats included, so tests can check when a
// switch arrived as well as the final state.
class RecordingTelemetry : public TelemetryDoNothing {
public:
    void setEnabled(bool enabled) override
    {
        m_enabled = enabled;
        calls << enabled;
    }
    bool isEnabled() const override { return m_enabled; }
    void setFeatureUsage(const FeatureUsage&) override {}
    void trackBatchRelocation(const BatchRelocationEvent&) override {}
    void trackRelocation(const RelocationEvent&) override {}
    void trackInstallation(const InstallationEvent&) override {}

    QList<bool> calls;

private:
    bool m_enabled = true;
};

class Preferences : public ::testing::Test {
protected:
    // The order matters. Loading and connecting happen while all objects still belong to the
    // test's thread, and moveToThread must be called from the thread that owns the object, so the
    // moves come before the worker has anything to run. The connector comes last, when the
    // configuration already holds the loaded values that the view model starts with.
    void SetUp() override
    {
        persistor.loadConfiguration();
        persistor.connectSaveSlots();
        store->moveToThread(&worker);
        configuration.moveToThread(&worker);
        persistor.moveToThread(&worker);
        worker.start();
        connector = std::make_unique<PreferencesViewModelConnector>(viewModel, configuration, telemetry);
    }

    void TearDown() override
    {
        // The connector goes first, while both sides it joins still exist. Waiting for the thread
        // to end matters because the members are destroyed afterwards, and destroying a QThread
        // that is still running aborts the program.
        connector.reset();
        worker.quit();
        worker.wait();
    }

    // Runs the step in the thread that owns the configuration and returns when it is done, so
    // steps may capture locals by reference. It needs a running worker, and calling it from the
    // worker itself would deadlock.
    template <typename Step>
    void onWorker(Step step)
    {
        QMetaObject::invokeMethod(&configuration, step, Qt::BlockingQueuedConnection);
    }

    // Lets every queued hop run: the view model's change to the worker, the worker's echo back.
    void settle()
    {
        // The empty blocking call returns only after the worker has handled what was queued to it
        // earlier; processEvents then delivers what the worker sent back. One round covers a
        // change and its echo, and the further rounds cover an answer to that echo.
        for (int i = 0; i < 3; ++i) {
            onWorker([] {});
            QCoreApplication::processEvents();
        }
    }

    // The store lives on the worker, so it is synced there. The blocking call ensures that pending
    // changes are written and fileName is set before the file is opened by name here.
    QVariant storedInFile(const QString& key)
    {
        QString fileName;
        onWorker([&] {
            store->sync();
            fileName = store->fileName();
        });
        return QSettings(fileName, QSettings::IniFormat).value(key);
    }

    // Creates the folder under the home directory, so the path handed to a setter exists; mkpath
    // also succeeds when it is already there.
    QString folder(const QString& name)
    {
        const QString path = QDir::home().filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // Declaration order is also construction order: the application exists before the objects that
    // use its event loop, and argc and argv outlive it. The persistor holds plain pointers to the
    // store and the configuration, so it is declared after both and destroyed before them.
    int argc = 1;
    char name[32] = "client_app_tests";
    char* argv[1] = {name};
    QCoreApplication application{argc, argv};
    std::unique_ptr<QSettings> store = clientSettingsStore();
    Configuration configuration;
    ConfigurationPersistor persistor{store.get(), &configuration};
    QThread worker;
    RecordingTelemetry telemetry;
    PreferencesViewModel viewModel;
    std::unique_ptr<PreferencesViewModelConnector> connector;
};

} // namespace

TEST_F(Preferences, TheViewModelStartsWithTheConfigurationsValues)
{
    EXPECT_EQ(viewModel.downloadLocation(), defaultDownloadLocation());
    EXPECT_EQ(viewModel.vst64Location(), defaultVst64Location());
    EXPECT_TRUE(viewModel.usageDataEnabled());
    EXPECT_FALSE(viewModel.hideWelcomeScreen());
    EXPECT_EQ(viewModel.listViewStyle(), PreferencesViewModel::Card);
}

TEST_F(Preferences, EachPropertySetInTheViewModelReachesItsKey)
{
    struct Case {
        const char* property;
        QVariant value;
        const char* key;
        QVariant stored;
    };
    // The folders all differ, so a property wired to another one's key would show up as a wrong
    // value.
    const QUrl downloads = QUrl::fromLocalFile(folder("Chosen Downloads"));
    const QUrl apps = QUrl::fromLocalFile(folder("Chosen Apps"));
    const QUrl content = QUrl::fromLocalFile(folder("Chosen Content"));
    const QUrl vst = QUrl::fromLocalFile(folder("Chosen VST"));
    const QUrl vst64 = QUrl::fromLocalFile(folder("Chosen VST64"));
    const Case cases[] = {
        {"downloadLocation", downloads, "DownloadLocation", downloads},
        {"appLocation", apps, "AppLocation", apps},
        {"contentLocation", content, "ContentLocation", content},
        {"vstLocation", vst, "VSTLocation", vst},
        {"vst64Location", vst64, "VST64Location", vst64},
        {"hideWelcomeScreen", true, "HideWelcomeScreen", true},
        {"firstInstallationConfirmed", true, "FirstInstallationConfirmed", true},
        {"listViewStyle", QVariant::fromValue(PreferencesViewModel::List), "ListViewStyle", 1},
        {"lastLoggedInUsername", QStringLiteral("ada@example.org"), "LastLoggedInUsername", "ada@example.org"},
        {"additionalOwnedUpids", QStringLiteral("7d2a6c1e-0c61-4f4a-9a1f-3b1e0c6f9e21"), "AdditionalOwnedUpids",
            "7d2a6c1e-0c61-4f4a-9a1f-3b1e0c6f9e21"},
    };
    // Values are compared as text because an INI file gives plain values back as strings: true
    // reads as "true", and the List style, stored as its number, reads as "1".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // setProperty returns false for a name that is not a declared property, so a misspelt row
        // stops here instead of creating a dynamic property.
        ASSERT_TRUE(viewModel.setProperty(c.property, c.value));
        settle();
        QVariant inConfiguration;
        onWorker([&] { inConfiguration = configuration.property(c.property); });
        EXPECT_EQ(inConfiguration.toString(), c.stored.toString());
        EXPECT_EQ(storedInFile(c.key).toString(), c.stored.toString());
    }

    // No settle is needed: the recorder must have the new value by the time the setter returns.
    viewModel.setUsageDataEnabled(false);
    EXPECT_EQ(telemetry.calls.last(), false);
    EXPECT_FALSE(telemetry.isEnabled());
}

TEST_F(Preferences, AChangeInTheConfigurationComesBackWithoutALoop)
{
    // The spies count over the whole test, so a value sent round once more would give 2 instead of
    // 1 here, and more than 2 after the second change.
    QSignalSpy inViewModel(&viewModel, &PreferencesViewModel::lastLoggedInUsernameChanged);
    QSignalSpy inConfiguration(&configuration, &Configuration::lastLoggedInUsernameChanged);
    // The setter runs on the worker because the configuration belongs to that thread; the view
    // model learns of the change only when settle processes the events.
    onWorker([this] { configuration.setLastLoggedInUsername(QStringLiteral("bo@example.org")); });
    settle();
    EXPECT_EQ(viewModel.lastLoggedInUsername(), "bo@example.org");
    EXPECT_EQ(inViewModel.count(), 1);
    EXPECT_EQ(inConfiguration.count(), 1);

    // The other way round.
    viewModel.setLastLoggedInUsername(QStringLiteral("cy@example.org"));
    settle();
    EXPECT_EQ(inViewModel.count(), 2);
    EXPECT_EQ(inConfiguration.count(), 2);
}

// The rule is applied on the configuration's side: a 32-bit folder equal to the 64-bit one is
// replaced by the default, and the view model gets that through the echo.
TEST_F(Preferences, TheThirtyTwoBitVstFolderEqualToTheOtherGivesTheDefault)
{
    const QUrl vst64 = viewModel.vst64Location();
    const auto configuredVst = [this] {
        QUrl value;
        onWorker([&] { value = configuration.vstLocation(); });
        return value;
    };
    // Starting from a folder that is neither the default nor the 64-bit one makes the next write a
    // real change in the configuration, which is what produces an echo.
    viewModel.setVstLocation(QUrl::fromLocalFile(folder("Chosen VST")));
    settle();
    ASSERT_NE(configuredVst(), defaultVstLocation());

    viewModel.setVstLocation(vst64);
    settle();
    EXPECT_EQ(configuredVst(), defaultVstLocation());
    EXPECT_EQ(viewModel.vstLocation(), defaultVstLocation());

    // Already the default: nothing changes in the configuration, so nothing comes back.
    viewModel.setVstLocation(vst64);
    // Here the two sides end up different: the view model keeps the 64-bit folder it was given,
    // while the configuration stays on the default and has no change to signal.
    settle();
    EXPECT_EQ(configuredVst(), defaultVstLocation());
    EXPECT_EQ(viewModel.vstLocation(), vst64);
}

// The second write goes out before the first one's echo comes back from the worker thread, as a
// dialog's choice followed at once by its cancel. A stale echo must not set the view model back,
// and the two must not keep handing the two values back and forth.
TEST_F(Preferences, TwoQuickWritesOfAFolderEndOnTheNewerOne)
{
    // Fresh stands for a path not used before; the other value is the 64-bit folder, which the
    // configuration does not accept as the 32-bit one.
    enum Value {
        Fresh,
        TheOtherVstFolder
    };
    enum Outcome {
        TheNewer,
        TheDefaultVstFolder
    };
    struct Case {
        const char* property;
        const char* key;
        Value older;
        Value newer;
        Outcome expected;
    };
    const Case cases[] = {
        {"downloadLocation", "DownloadLocation", Fresh, Fresh, TheNewer},
        {"appLocation", "AppLocation", Fresh, Fresh, TheNewer},
        {"contentLocation", "ContentLocation", Fresh, Fresh, TheNewer},
        {"vstLocation", "VSTLocation", Fresh, Fresh, TheNewer},
        {"vst64Location", "VST64Location", Fresh, Fresh, TheNewer},
        // The configuration replaces the newer value by the default: the view model follows.
        {"vstLocation", "VSTLocation", Fresh, TheOtherVstFolder, TheDefaultVstFolder},
        // It replaces the older one: the newer value still wins.
        {"vstLocation", "VSTLocation", TheOtherVstFolder, Fresh, TheNewer},
    };
    // Counts on across rows and repetitions, so each Fresh path is new and never equals the
    // current value: the first row uses f1 to f40, the second starts at f41. A repeated path could
    // be ignored as no change and hide a stale echo.
    int written = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - cases << ", " << c.property);
        // Looking up the property by name gives its notify signal, so one spy setup serves every
        // row.
        const QMetaProperty property =
            viewModel.metaObject()->property(viewModel.metaObject()->indexOfProperty(c.property));
        QSignalSpy viewModelChanges(&viewModel, property.notifySignal());
        const auto value = [&](Value kind) {
            return kind == TheOtherVstFolder ? viewModel.vst64Location()
                                             : QUrl::fromLocalFile(QDir::home().filePath(QString("f%1").arg(++written)));
        };
        QUrl expected;
        // Whether the worker takes up the first write before or after the second is made depends
        // on thread timing, so the pair is repeated to meet different interleavings.
        for (int repetition = 0; repetition < 20; ++repetition) {
            SCOPED_TRACE(repetition);
            const QUrl older = value(c.older);
            const QUrl newer = value(c.newer);
            expected = c.expected == TheNewer ? newer : defaultVstLocation();
            ASSERT_TRUE(viewModel.setProperty(c.property, older));
            ASSERT_TRUE(viewModel.setProperty(c.property, newer));

            // Round trips until one changes nothing more in the view model, within a bound.
            QDeadlineTimer deadline(2000);
            // The spy is cleared before each round trip, so it tells only about the latest one. A
            // value that keeps bouncing leaves the spy filled when the two seconds are over, and
            // the check after the loop fails instead of the test hanging.
            do {
                viewModelChanges.clear();
                settle();
            } while (!viewModelChanges.isEmpty() && !deadline.hasExpired());
            ASSERT_TRUE(viewModelChanges.isEmpty()) << "the value keeps going back and forth";

            QVariant inConfiguration;
            onWorker([&] { inConfiguration = configuration.property(c.property); });
            ASSERT_EQ(viewModel.property(c.property).toUrl(), expected);
            ASSERT_EQ(inConfiguration.toUrl(), expected);
        }
        // The file is read once per row, against the last repetition's result: f40 for the first
        // row, the default folder for the row whose newer value is replaced.
        EXPECT_EQ(storedInFile(c.key).toString(), expected.toString());
    }
}

TEST_F(Preferences, TheUsageDataSwitchReachesTheBackEndAtOnce)
{
    // Drops whatever was recorded while the fixture was set up, so the list holds only what this
    // test causes.
    telemetry.calls.clear();
    bool switchedBeforeNextEvent = false;
    // This probe is queued before the switch is set. Had the connector passed the switch on
    // through a queued call, that call would stand behind the probe, which would then find no
    // false in the list and leave the flag unset.
    QMetaObject::invokeMethod(
        &viewModel, [&] { switchedBeforeNextEvent = telemetry.calls.endsWith(false); },
        Qt::QueuedConnection);
    viewModel.setUsageDataEnabled(false);
    EXPECT_EQ(telemetry.calls, QList<bool>{false});
    QCoreApplication::processEvents();
    EXPECT_TRUE(switchedBeforeNextEvent);
}

TEST_F(Preferences, ShowPreferencesOnlyAsksForThePanel)
{
    // Calling by name works only if the method is known to the meta-object system, as it must be
    // for QML; invokeMethod returns false otherwise.
    QSignalSpy requested(&viewModel, &PreferencesViewModel::showPreferencesRequested);
    EXPECT_TRUE(QMetaObject::invokeMethod(&viewModel, "showPreferences"));
    EXPECT_EQ(requested.count(), 1);
}

// The rows share one view model and build on each other, so their order matters: a rejected value
// is expected to leave the result of the row before. Host, scheme and token are trimmed, and blank
// ones refused; the websocket URL is kept as given, even empty. Ports 1 and 65534 are accepted, 0
// and 65535 are not: after 8443, both leave 8443 with no signal.
TEST(DeveloperPreferences, SetterRules)
{
    struct Case {
        const char* property;
        QVariant value;
        QVariant expected;
        int changes;
    };
    const Case cases[] = {
        {"apiHostname", "  api.example.org ", "api.example.org", 1},
        {"apiHostname", "   ", "api.example.org", 0},
        {"apiHostname", "api.example.org", "api.example.org", 0},
        {"apiScheme", " http ", "http", 1},
        {"apiScheme", "", "http", 0},
        {"apiAppToken", "\ta.b.c\n", "a.b.c", 1},
        {"apiAppToken", " ", "a.b.c", 0},
        {"apiPort", 8443, 8443, 1},
        {"apiPort", 0, 8443, 0},
        {"apiPort", 65535, 8443, 0},
        {"apiPort", 65534, 65534, 1},
        {"apiPort", 1, 1, 1},
        {"websocketUrl", " ws://x ", " ws://x ", 1},
        {"websocketUrl", "", "", 1},
        {"deleteDownloads", true, true, 1},
        {"deleteDownloads", true, true, 0},
        {"useQmlPath", true, true, 1},
        {"qmlPath", QUrl("file:///tmp/main.qml"), QUrl("file:///tmp/main.qml"), 1},
    };
    Configuration configuration;
    DeveloperPreferencesViewModel viewModel(&configuration);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.property << " = " << c.value.toString().toStdString());
        const QMetaProperty property =
            viewModel.metaObject()->property(viewModel.metaObject()->indexOfProperty(c.property));
        // A new spy for each row makes the count that row's own: 0 for a refused or unchanged
        // value, otherwise 1.
        QSignalSpy changed(&viewModel, property.notifySignal());
        viewModel.setProperty(c.property, c.value);
        EXPECT_EQ(viewModel.property(c.property), c.expected);
        EXPECT_EQ(changed.count(), c.changes);
    }
}

TEST(DeveloperPreferences, ResetCopiesTheConfigurationAndSaveHandsAllEightOn)
{
    Configuration configuration;
    configuration.setApiHostname(QStringLiteral("127.0.0.1"));
    configuration.setApiPort(8700);
    configuration.setUseQmlPath(true);
    DeveloperPreferencesViewModel viewModel(&configuration);
    // The view model takes over the configuration's values on reset, so the expectations below
    // compare with the configuration where the test set nothing itself.
    viewModel.reset();
    EXPECT_EQ(viewModel.apiHostname(), "127.0.0.1");
    EXPECT_EQ(viewModel.apiScheme(), configuration.apiScheme());
    EXPECT_EQ(viewModel.apiPort(), 8700);
    EXPECT_EQ(viewModel.websocketUrl(), configuration.websocketUrl());
    EXPECT_EQ(viewModel.deleteDownloads(), configuration.deleteDownloads());
    EXPECT_TRUE(viewModel.useQmlPath());

    // A stored port of 65535 is no port: the last good one stays.
    configuration.setApiPort(65535);
    viewModel.reset();
    EXPECT_EQ(viewModel.apiPort(), 8700);

    // Saving emits one signal with the eight values as positional arguments: host at 0, port at 3,
    // the QML path switch at 6. Reordering the signal's parameters breaks these checks. The port
    // is the view model's 8700, although the configuration holds 65535 by now.
    QSignalSpy applied(&viewModel, &DeveloperPreferencesViewModel::configApplied);
    viewModel.saveConfiguration();
    ASSERT_EQ(applied.count(), 1);
    const QList<QVariant> values = applied.first();
    ASSERT_EQ(values.size(), 8);
    EXPECT_EQ(values[0].toString(), "127.0.0.1");
    EXPECT_EQ(values[3].toInt(), 8700);
    EXPECT_EQ(values[6].toBool(), true);
}
