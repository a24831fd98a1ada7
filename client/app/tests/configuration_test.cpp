/*
 * Checks the client's settings from their defaults through loading and saving to a restart. A
 * configuration holds the values, and a persistor fills it from the settings store and writes
 * changes back once its save slots are connected. The tests go through the same start sequence and
 * share one store folder within a test, so a second client sees what the first one saved. Folder
 * rules are covered too: missing folders fall back to defaults, and the two VST folders stay
 * different.
 */
#include "Configuration.h"
#include "config/ConfigurationPersistor.h"
#include "DefaultLocations.h"

#include "TestSettings.h"

#include "sdk/ConnectionSettings.h"

#include "oslayer/HostPath.h"
#include "oslayer/SystemRoot.h"

#include <QDir>
#include <QSignalSpy>
#include <QStringList>

#include <functional>

#include <gp/RegistryKey.h>
#include <gtest/gtest.h>

using namespace zel::cloud::client;

namespace {

QStringList capturedLines;

// Puts the logging category in front of the text, as in "ProductDownload|Download location set to
// default ...", so a test can check both at once.
void captureMessage(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    capturedLines << QString::fromLatin1(context.category) + QLatin1Char('|') + text;
}

// The start-up sequence of the configuration: load, connect saving, reset missing folders.
struct ConfiguredClient {
    // The persistor is built from the store and the configuration, so both must be declared before
    // it; they are then also destroyed after it.
    std::unique_ptr<QSettings> store = clientSettingsStore();
    Configuration configuration;
    ConfigurationPersistor persistor{store.get(), &configuration};

    // Loading comes before connecting, so that loaded values are not written straight back. The
    // folder reset comes after connecting, so that a replaced folder is saved.
    void start()
    {
        persistor.loadConfiguration();
        persistor.connectSaveSlots();
        configuration.resetInvalidLocations();
        persistor.saveExecutablePath(QStringLiteral("/opt/orvane/Orvane"));
        store->sync();
    }
};

QString hostFolder(const std::string& windowsText)
{
    // Dereferences the result unchecked, so the text must be a Windows path that has a place on
    // the host.
    return QString::fromStdString(*zel::os::toHostPath(windowsText));
}

} // namespace

TEST(Configuration, DefaultFoldersAreHostFoldersOfTheSystemDrive)
{
    Configuration configuration;
    EXPECT_EQ(configuration.appLocation().toLocalFile(), hostFolder("C:\\Program Files\\Velmora"));
    EXPECT_EQ(configuration.contentLocation().toLocalFile(), hostFolder("C:\\Users\\Public\\Documents"));
    EXPECT_EQ(configuration.rtasLocation().toLocalFile(),
        hostFolder("C:\\Program Files\\Common Files\\Digidesign\\DAE\\Plug-Ins"));
    EXPECT_EQ(configuration.vstLocation().toLocalFile(), hostFolder("C:\\Program Files\\Velmora\\VSTPlugins 32 bit"));
    EXPECT_EQ(configuration.vst64Location().toLocalFile(), hostFolder("C:\\Program Files\\Velmora\\VSTPlugins 64 bit"));
    EXPECT_TRUE(configuration.appLocation().toLocalFile().startsWith(QString::fromStdString(zel::os::systemRoot())));
    EXPECT_EQ(configuration.windowGeometry(), QRect(0, 0, 900, 750));
    EXPECT_EQ(configuration.apiPort(), 443);
    EXPECT_EQ(configuration.apiScheme(), "https");
}

TEST(Configuration, FirstStartWritesOnlyTheExecutablePath)
{
    ConfiguredClient client;
    client.start();
    // The default folders are in use but not stored: only a value that changes after the save
    // slots are connected creates a key.
    EXPECT_EQ(client.store->allKeys(), QStringList{"ExecutablePath"});
    EXPECT_EQ(client.configuration.downloadLocation(), defaultDownloadLocation());
}

TEST(Configuration, TheClientAndTheServiceClientDefaultToOneServiceHost)
{
    // The two defaults are defined separately, in the configuration and in the service client's
    // connection settings, and this comparison keeps them in step.
    const Configuration configuration;
    EXPECT_FALSE(configuration.apiHostname().isEmpty());
    EXPECT_EQ(configuration.apiHostname().toStdString(), zel::cloud::sdk::ConnectionSettings().host);
}

TEST(Configuration, ChangedValuesSurviveARestart)
{
    const QString folder = QDir::homePath() + "/Products";
    // The folder has to exist, because the second start would otherwise reset the download
    // location to its default.
    QDir().mkpath(folder);
    {
        // The scope destroys the first client and with it its store, which writes the changes out
        // before they are read below.
        ConfiguredClient first;
        first.start();
        Configuration& c = first.configuration;
        c.setApiLanguage("de");
        c.setDownloadLocation(QUrl::fromLocalFile(folder));
        c.setHideWelcomeScreen(true);
        c.setFirstInstallationConfirmed(true);
        c.setWindowGeometry(QRect(10, 20, 1000, 800));
        c.setLogToFile(false);
        c.setListViewStyle(1);
        c.setLastLoggedInUsername("ada");
        c.setAdditionalOwnedUpids("7d2a6c1e-0c61-4f4a-9a1f-3b1e0c6f9e21");
    }
    // The telemetry's user id reads the name from the registry, where Qt keeps it on Windows.
    ZEL::GP::RegistryKey key;
    std::string name;
    ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(key, "Orvane", 9));
    EXPECT_TRUE(key.readString("LastLoggedInUsername", name));
    EXPECT_EQ(name, "ada");
    ConfiguredClient second;
    second.start();
    const Configuration& c = second.configuration;
    EXPECT_EQ(c.apiLanguage(), "de");
    EXPECT_EQ(c.downloadLocation().toLocalFile(), folder);
    EXPECT_TRUE(c.hideWelcomeScreen());
    EXPECT_TRUE(c.firstInstallationConfirmed());
    EXPECT_EQ(c.windowGeometry(), QRect(10, 20, 1000, 800));
    EXPECT_FALSE(c.logToFile());
    EXPECT_EQ(c.listViewStyle(), 1);
    EXPECT_EQ(c.lastLoggedInUsername(), "ada");
    EXPECT_EQ(c.additionalOwnedUpids(), "7d2a6c1e-0c61-4f4a-9a1f-3b1e0c6f9e21");
}

TEST(Configuration, ValuesThatAreNeverSavedStayOutOfTheStore)
{
    ConfiguredClient client;
    client.start();
    // Set after start(), when the save slots are connected, so a key for one of these values would
    // appear if it were saved.
    client.configuration.setProxyAddress("http://proxy:3128");
    client.configuration.setWebsocketUrl("wss://elsewhere/ws");
    client.configuration.setRtasLocation(QUrl::fromLocalFile("/tmp"));
    client.configuration.setApiAppToken("a.b.c");
    client.store->sync();
    EXPECT_EQ(client.store->allKeys(), QStringList{"ExecutablePath"});
}

TEST(Configuration, StoredValuesOfAnotherTypeAreConvertedOrEmptied)
{
    struct Case {
        const char* key;
        QVariant stored;
        std::function<QVariant(const Configuration&)> read;
        QVariant expected;
    };
    // Text that holds a number or a boolean is converted. Text that does not fit gives the empty
    // value of the type, so "card" becomes 0 and "big" an empty rectangle, not the default of 900
    // by 750.
    const Case cases[] = {
        {"ListViewStyle", QString("1"), [](const Configuration& c) { return QVariant(c.listViewStyle()); }, 1},
        {"ListViewStyle", QString("card"), [](const Configuration& c) { return QVariant(c.listViewStyle()); }, 0},
        {"WindowGeometry", QString("big"), [](const Configuration& c) { return QVariant(c.windowGeometry()); }, QRect()},
        {"LogToFile", QString("false"), [](const Configuration& c) { return QVariant(c.logToFile()); }, false},
        {"ApiLanguage", 42, [](const Configuration& c) { return QVariant(c.apiLanguage()); }, QString("42")},
    };
    for (const Case& testCase : cases) {
        ConfiguredClient client;
        // The rounds share one store folder, so the key of the previous case has to go first.
        client.store->clear();
        client.store->setValue(testCase.key, testCase.stored);
        client.store->sync();
        client.persistor.loadConfiguration();
        EXPECT_EQ(testCase.read(client.configuration), testCase.expected) << testCase.key;
    }
}

TEST(Configuration, DeveloperLoadRejectsPortsOutsideSixteenBits)
{
    // A port that does not fit becomes 0 and is not cut down to sixteen bits, which would turn
    // 70000 into 4464 and -1 into 65535.
    const std::pair<QVariant, quint16> cases[] = {{8443, 8443}, {QString("8080"), 8080}, {70000, 0}, {-1, 0}};
    for (const auto& [stored, expected] : cases) {
        ConfiguredClient client;
        client.store->setValue("ApiPort", stored);
        client.persistor.loadDeveloperConfiguration();
        EXPECT_EQ(client.configuration.apiPort(), expected) << stored.toString().toStdString();
    }
}

TEST(Configuration, TheTwoVstFoldersNeverBecomeEqual)
{
    Configuration c;
    const QUrl elsewhere = QUrl::fromLocalFile("/opt/vst");
    c.setVstLocation(elsewhere);
    // The spy starts after the first folder is set. The refused value leaves the 64-bit folder at
    // its default, so no change may be signalled.
    QSignalSpy vst64Changed(&c, &Configuration::vst64LocationChanged);
    c.setVst64Location(elsewhere);
    EXPECT_EQ(c.vst64Location(), defaultVst64Location());
    EXPECT_EQ(vst64Changed.count(), 0);

    c.setVst64Location(QUrl::fromLocalFile("/opt/vst64"));
    // A clash sends the folder being set back to its default and not to its previous value: the
    // 32-bit folder was "/opt/vst" before this call.
    c.setVstLocation(QUrl::fromLocalFile("/opt/vst64"));
    EXPECT_EQ(c.vstLocation(), defaultVstLocation());
}

TEST(Configuration, MissingFoldersAreResetAndTheResetIsSaved)
{
    const QString kept = QDir::homePath() + "/Kept";
    QDir().mkpath(kept);
    {
        auto store = clientSettingsStore();
        store->setValue("DownloadLocation", QUrl::fromLocalFile("/nonexistent-drive/Downloads"));
        store->setValue("AppLocation", QUrl::fromLocalFile(kept));
        // An empty URL is treated like a folder that does not exist.
        store->setValue("VSTLocation", QUrl());
    }
    capturedLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    ConfiguredClient client;
    client.start();
    qInstallMessageHandler(previous);

    EXPECT_EQ(client.configuration.downloadLocation(), defaultDownloadLocation());
    EXPECT_EQ(client.configuration.appLocation().toLocalFile(), kept);
    EXPECT_EQ(client.configuration.vstLocation(), defaultVstLocation());
    // The default is in the store because the reset ran with the save slots already connected.
    EXPECT_EQ(client.store->value("DownloadLocation").toUrl(), defaultDownloadLocation());
    EXPECT_TRUE(capturedLines.contains("ProductDownload|Download location set to default "
        + defaultDownloadLocation().toLocalFile()))
        << capturedLines.join('\n').toStdString();
    EXPECT_TRUE(capturedLines.contains("ProductDownload|VST location set to default "
        + defaultVstLocation().toLocalFile()));
}
