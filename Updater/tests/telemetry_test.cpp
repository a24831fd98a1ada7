// Upshift's telemetry facade: its records become "Installation" events of its own vocabulary,
// judged in the cache file the facade leaves.
#include "GlobalTelemetry.h"
#include "TelemetryTROVA.h"
#include "UpshiftTestSupport.h"
#include "Version.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <memory>

namespace zel::cloud::client::selfupdatehelper::test {
namespace {

// Sends four records through the global telemetry and compares the texts in the cache file, which
// covers numbers inside the tables and on both sides of them.
TEST(UpshiftTelemetry, RecordsUseTheUpdatersVocabulary)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "telemetry";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    RefusingTelemetryService telemetry;
    // These two names are part of the cache file's path, Velmora/Upshift, in which cachedEvents
    // looks. They are set before the telemetry is built.
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("Upshift");

    GlobalTelemetry& global = GlobalTelemetry::instance();
    EXPECT_FALSE(global.isEnabled()); // nothing installed yet
    struct Case {
        qint32 phase, state, backend;
        const char *phaseText, *stateText, *backendText;
    };
    // Each table turns a number outside it into "Unknown": 9 and 5 lie past the four phases and
    // states, 3 past the two backends, and 0 before the first entry.
    const Case cases[] = {
        {4, 3, 1, "Installation", "Succeeded", "PAL"},
        {2, 4, 2, "Download", "Failed", "aria2w"},
        {9, 0, 3, "Unknown", "Unknown", "Unknown"},
        {1, 5, 0, "DownloadCheck", "Unknown", "Unknown"}, // no "Partially Succeeded" here
    };
    {
        auto telemetry = std::make_unique<TelemetryTROVA>(kUpshiftVersion, InstallationForm::Upshift);
        global.setTelemetry(telemetry.get());
        EXPECT_TRUE(global.isEnabled());
        for (const Case& c : cases) {
            InstallationEvent event;
            event.phase = c.phase;
            event.state = c.state;
            event.downloadBackend = c.backend;
            // The accented letter shows that the name survives the way from a QString through the
            // library to the JSON file.
            event.packageName = QStringLiteral("Orvane Café");
            event.packageVersion = "2.0.0";
            event.failureReason = "why";
            event.installerType = 2;
            event.installerSizeMiB = 42;
            event.source = 2;
            global.trackInstallation(event);
        }
        // The global object holds a plain pointer, so it is cleared before the end of this block
        // destroys the telemetry. That destruction ends the session, and the cache is read after
        // it.
        global.setTelemetry(nullptr);
    }

    const auto events = cachedEventProperties(cachedEvents(), "Installation");
    ASSERT_EQ(events.size(), std::size(cases));
    // The events are expected in the order they were tracked, so index i belongs to case i.
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& event = events[i];
        EXPECT_EQ(event["Phase"], cases[i].phaseText) << i;
        EXPECT_EQ(event["State"], cases[i].stateText) << i;
        EXPECT_EQ(event["Download backend"], cases[i].backendText) << i;
        EXPECT_EQ(event["Package name"], "Orvane Café");
        EXPECT_EQ(event["Installer type"], "Update");
        EXPECT_EQ(event["Installer size (MB)"], 42);
        EXPECT_EQ(event["Source"], "InstallMedia");
        EXPECT_EQ(event["App version build"], 103);
        EXPECT_FALSE(event.contains("Installation type"));
    }
    // The event comes from the end of the session, not from a record, so finding one shows that
    // the destructor ended it.
    EXPECT_EQ(cachedEventProperties(cachedEvents(), "Application end").size(), 1u);
}

} // namespace
} // namespace zel::cloud::client::selfupdatehelper::test
