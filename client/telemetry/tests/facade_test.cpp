/*
 * Checks the facade from record to cache file. Each test builds a TelemetryTROVA, reports through
 * it, destroys it so that the library writes its cache, and then reads the events back as JSON.
 * The fixture supplies the Qt application and a service that withholds its configuration, so the
 * events stay in the file instead of being uploaded.
 */
#include "GlobalTelemetry.h"
#include "TelemetryTROVA.h"
#include "TrovaFixture.h"

#include <QGuiApplication>
#include <QStandardPaths>

#include <memory>

namespace zel::cloud::client {
namespace {

using zel::trova::test::eventNames;
using namespace std::chrono_literals;

// The facade on an offscreen application of its own; the configuration is held back, so every
// event ends in the cache file when the facade goes.
class Facade : public zel::trova::test::TrovaTest {
protected:
    // The order matters. Qt picks its platform plugin while the application object is built, so
    // the variable is set first; the data folder depends on the application name, so the name is
    // set before the cache path is worked out. The start options must be in place before a test
    // builds the facade.
    void SetUp() override
    {
        TrovaTest::SetUp();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_application = std::make_unique<QGuiApplication>(m_argc, m_argv);
        QCoreApplication::setApplicationName("Orvane");
        service.holdConfiguration(true);
        zel::trova::setStartOptions(fastOptions());
        // Has to match the path that the facade works out for itself, or the tests would read the
        // wrong file.
        cachePath = (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/trova_cache").toStdString();
    }

    // Gives the properties of the first event with this name, or a JSON null if there is none.
    nlohmann::json event(const nlohmann::json& events, const std::string& name)
    {
        for (const auto& e : events) {
            if (e["event"] == name)
                return e["properties"];
        }
        return nullptr;
    }

    // QGuiApplication keeps references to argc and argv, so they must outlive it. Members are
    // destroyed in reverse order, so these, declared before m_application, are still there when it
    // goes.
    int m_argc = 1;
    char m_name[8] = "facade";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_application;
};

TEST_F(Facade, RecordsBecomeEventsOfTheFixedVocabulary)
{
    // The fourth number, 103, is the build that "App version build" must show below.
    auto telemetry = std::make_unique<TelemetryTROVA>(commons::VersionNumber{1, 9, 1, 103, true});
    InstallationEvent installation;
    // Phase 9 lies above its table of four and state 0 below the first entry, so both ends of the
    // range check are covered; each must read "Unknown".
    installation.phase = 9;
    installation.state = 0;
    installation.secondsSincePhaseStarted = 2.5;
    installation.failureReason = QStringLiteral("Kein Platz");
    // The accented letter checks the conversion to UTF-8.
    installation.packageName = QStringLiteral("Café Keys");
    installation.packageVersion = QStringLiteral("1.2.3");
    installation.installerType = 2;
    installation.installationType = 2;
    installation.installerSizeMiB = 77;
    installation.source = 2;
    telemetry->trackInstallation(installation);
    telemetry->trackRelocation(RelocationEvent{5, QStringLiteral("gone"), QStringLiteral("Bass")});
    // The fields are state, failed count and succeeded count; the two counts differ so that a
    // mix-up would show.
    telemetry->trackBatchRelocation(BatchRelocationEvent{4, 2, 5});
    // Destroying the facade sends the end event and writes the cache, so it has to happen before
    // the file is read.
    telemetry.reset();

    const nlohmann::json cached = cacheFile();
    // Compares the whole list, so a missing, extra or misplaced event fails too.
    EXPECT_EQ(eventNames(cached), (std::vector<std::string>{"Application start", "Installation", "Relocation", "Batch Relocation", "Application end"}));
    const nlohmann::json i = event(cached, "Installation");
    EXPECT_EQ(i["Phase"], "Unknown");
    EXPECT_EQ(i["State"], "Unknown");
    EXPECT_EQ(i["Time since phase started (seconds)"], 2.5);
    EXPECT_EQ(i["Failure reason"], "Kein Platz");
    EXPECT_EQ(i["Package name"], "Café Keys");
    EXPECT_EQ(i["Package version"], "1.2.3");
    EXPECT_EQ(i["Installer type"], "Update");
    EXPECT_EQ(i["Installation type"], "Re-installation");
    EXPECT_EQ(i["Installer size (MB)"], 77);
    EXPECT_EQ(i["Source"], "InstallMedia");
    EXPECT_EQ(i["App version build"], 103);
    EXPECT_FALSE(i.contains("Download backend")); // Upshift's form only
    EXPECT_EQ(i["Screen count"], 1);
    // The size is asserted, not just expected, because the next line reads element 0.
    ASSERT_EQ(i["Screen resolutions (x, y)"].size(), 1u);
    EXPECT_EQ(i["Screen resolutions (x, y)"][0].size(), 2u);
    const nlohmann::json r = event(cached, "Relocation");
    EXPECT_EQ(r["State"], "Failed");
    EXPECT_EQ(r["Failure reason"], "gone");
    EXPECT_EQ(r["Package name"], "Bass");
    const nlohmann::json b = event(cached, "Batch Relocation");
    EXPECT_EQ(b["State"], "Partially Succeeded");
    EXPECT_EQ(b["Failed count"], 2);
    EXPECT_EQ(b["Succeeded count"], 5);
    // No usage was stored in this run. A JSON null would also contain neither name, but the list
    // checked above already proves that the end event exists.
    for (const char* name : {"Feature:ProductViewStyle:LastUsed", "Feature:InstallAllFullProducts:ClickCount"})
        EXPECT_FALSE(event(cached, "Application end").contains(name));
}

TEST_F(Facade, OnlyTheLastFeatureUsageReachesTheEndEvent)
{
    auto telemetry = std::make_unique<TelemetryTROVA>(commons::VersionNumber{1, 9, 1, 103, true});
    telemetry->setFeatureUsage(FeatureUsage{1, 2, 3, QStringLiteral("List")});
    // Every field differs from the first usage, so a value left over or added up (1 + 4 = 5 clicks
    // instead of 4) would be noticed.
    telemetry->setFeatureUsage(FeatureUsage{4, 5, 6, QStringLiteral("Card")});
    telemetry.reset();

    const nlohmann::json end = event(cacheFile(), "Application end");
    EXPECT_EQ(end["Feature:ProductViewStyle:LastUsed"], "Card");
    EXPECT_EQ(end["Feature:InstallAllFullProducts:ClickCount"], 4);
    EXPECT_EQ(end["Feature:ProductDetailView:OpenCount"], 5);
    EXPECT_EQ(end["Feature:UpdatesNotInstalled:Count"], 6);
}

TEST_F(Facade, GlobalTelemetryForwardsToTheInstalledTarget)
{
    // This object lives as long as the process, so the test must leave it without a target of its
    // own.
    GlobalTelemetry& global = GlobalTelemetry::instance();
    EXPECT_FALSE(global.isEnabled()); // nothing installed yet
    // Goes to the target that does nothing; the single "Relocation" in the final list proves that
    // it was not kept for later.
    global.trackRelocation(RelocationEvent{3, {}, QStringLiteral("lost")});
    {
        TelemetryTROVA telemetry(commons::VersionNumber{1, 9, 1, 103, true});
        global.setTelemetry(&telemetry);
        EXPECT_TRUE(global.isEnabled());
        // This call accounts for the "Opt out" event expected below; switching back on adds no
        // event.
        global.setEnabled(false);
        EXPECT_FALSE(telemetry.isEnabled());
        global.setEnabled(true);
        global.trackRelocation(RelocationEvent{3, {}, QStringLiteral("kept")});
        // The global object holds a plain pointer, so the target is removed before the end of this
        // block destroys it.
        global.setTelemetry(nullptr);
        EXPECT_FALSE(global.isEnabled());
    }
    const nlohmann::json cached = cacheFile();
    EXPECT_EQ(eventNames(cached),
        (std::vector<std::string>{"Application start", "Opt out", "Relocation", "Application end"}));
    // With "lost" dropped, the one relocation found must be the one sent while the target was
    // installed.
    EXPECT_EQ(event(cached, "Relocation")["Package name"], "kept");
}

} // namespace
} // namespace zel::cloud::client
