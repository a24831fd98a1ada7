/*
 * Tests how the client finds out whether a newer version of itself is on offer. Canned offers pass
 * through the test service and the facade to the check, whose signals are collected as text in
 * order and compared with the expected sequence. The cases cover the choice among offers, the
 * record built from the chosen one, failures, answers meant for others, and starts from two
 * threads. Where the environment decides the mode, a separate probe program is run and its output
 * compared. Number mappings between service and client are tested on their own.
 */
#include "FacadeFixture.h"
#include "ServiceReplies.h"

#include "ApiSelfUpdateCheck.h"
#include "ProductDownloadInfo.h"
#include "testsupport/CommandOutput.h"

#include <QSignalSpy>

#include <algorithm>
#include <atomic>

using namespace facadetest;
using client::ApiSelfUpdateCheck;
using client::SelfUpdateCheck;
namespace api = zel::cloud::api::download;

namespace {

const char* const kOwnUpid = "5d0c8a52-6f1e-4c1b-9a37-0b8e2f6d4c19";
// The offers are measured against this version and the system version below, so changing either
// shifts the expected choices in the table.
const zel::commons::VersionNumber kOwnVersion{1, 9, 1, 0, false};
const zel::commons::VersionNumber kSystem{10, 0, 0, 0, false};

// Describes one offer by what the rows vary, and the defaults give an installable offer for this
// platform. An empty system bound means that the offer sets none.
struct Offer {
    std::string version;
    api::Artifact::Platform platform = api::Artifact::pc_platform;
    std::string osMin{}, osMax{};
    std::string title = "Orvane";
    bool installer = true;
};

api::Artifact artifactOf(const Offer& offer)
{
    api::Artifact artifact;
    artifact.set_update_id("d4e5f6a7-b8c9-4d0e-8f1a-2b3c4d5e6f70");
    artifact.set_upid(kOwnUpid);
    artifact.set_title(offer.title);
    artifact.set_version(offer.version);
    artifact.set_platform(offer.platform);
    artifact.set_release_date("2026-12-01 09:00:00");
    artifact.set_type(api::Artifact::update_type);
    // Set only when given, so that an offer without a bound reaches the client with the field
    // absent and not as an empty version.
    if (!offer.osMin.empty())
        artifact.set_os_min(offer.osMin);
    if (!offer.osMax.empty())
        artifact.set_os_max(offer.osMax);
    // A ZIP first: the installer is the first file of its type, wherever it stands.
    auto* zip = artifact.add_files();
    zip->set_target_file("extras.zip");
    zip->set_target_dir(api::Artifact::File::download_dir);
    zip->set_filesize(10);
    zip->set_type(api::Artifact::File::zip_type);
    zip->set_url("/orvane/extras.meta4");
    if (offer.installer) {
        auto* file = artifact.add_files();
        file->set_target_file("Orvane_Setup");
        file->set_target_dir(api::Artifact::File::download_dir);
        file->set_filesize(4194304);
        file->set_type(api::Artifact::File::installer_type);
        // The title goes into the URL, so a test can tell from the URL whose installer was taken:
        // title B gives /orvane/B.meta4.
        file->set_url("/orvane/" + offer.title + ".meta4");
    }
    return artifact;
}

int linesHolding(const std::string& text)
{
    const auto lines = LogCapture::lines();
    // Counts lines and not occurrences: a line that holds the text twice counts once.
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

} // namespace

class SelfUpdate : public FacadeFixture {
protected:
    void SetUp() override
    {
        FacadeFixture::SetUp();
        // Values inherited from the surrounding shell would change the outcome, so both variables
        // go before the check is made.
        qunsetenv("ZEL_CLIENT_SKIP_SELF_UPDATE");
        qunsetenv("ZEL_CLIENT_SELF_UPDATE");
        makeCheck();
    }
    void TearDown() override
    {
        // The check was built on the facade's api object, so it has to go before the base class
        // takes the fixture down.
        check.reset();
        qunsetenv("ZEL_CLIENT_SELF_UPDATE");
        FacadeFixture::TearDown();
    }

    void makeCheck()
    {
        // Replacing the check destroys the old one together with its connections, so from here on
        // only the new one writes to events.
        check = std::make_unique<ApiSelfUpdateCheck>(*api, ownUpid, kOwnVersion, 1, kSystem);
        events.clear();
        // The application object is the context of these connections. Signals emitted on other
        // threads are therefore queued to its thread, and the list needs no lock.
        QObject::connect(check.get(), &SelfUpdateCheck::statusChanged, application.get(),
            [this](SelfUpdateCheck::Status status) { events << QString("status %1").arg(int(status)); });
        QObject::connect(check.get(), &SelfUpdateCheck::errorMessageChanged, application.get(),
            [this](const QString& text) { events << "errorMessage " + text; });
        QObject::connect(check.get(), &SelfUpdateCheck::started, application.get(), [this] { events << "started"; });
        QObject::connect(check.get(), &SelfUpdateCheck::updateFound, application.get(),
            [this](const client::ProductDownloadInfo& info) {
                // Keeps the whole record for closer checks, as the event holds only the title and
                // the version in four parts: 1.9.2 is noted as 1.9.2.0.
                found = info;
                events << QString::fromStdString("updateFound " + info.title + " " + info.version.toString(4));
            });
        QObject::connect(check.get(), &SelfUpdateCheck::upToDate, application.get(), [this] { events << "upToDate"; });
        QObject::connect(check.get(), &SelfUpdateCheck::failed, application.get(),
            [this](const QString& text) { events << "failed " + text; });
    }

    // Runs one check against the canned offers and waits for its answer.
    void checkAgainst(const std::vector<Offer>& offers)
    {
        std::vector<api::Artifact> artifacts;
        for (const Offer& offer : offers)
            artifacts.push_back(artifactOf(offer));
        // The offers must be in place before the start, since the request goes out from there.
        service->control().setCannedReply(dev::endpoint::updates, downloadsReply(artifacts));
        check->start();
        EXPECT_TRUE(waitFor([&] { return check->status() != SelfUpdateCheck::Checking; }));
        settle();
    }

    const zel::commons::UPID ownUpid = zel::commons::UPID::fromString(kOwnUpid);
    std::unique_ptr<ApiSelfUpdateCheck> check;
    QStringList events;
    client::ProductDownloadInfo found;
};

TEST_F(SelfUpdate, KeepsOnlyNewerOffersForThisComputerAndTakesTheHighestListedLast)
{
    using P = api::Artifact;
    struct Case {
        const char* name;
        std::vector<Offer> offers;
        const char* mode; // ZEL_CLIENT_SELF_UPDATE, or nullptr
        QString chosen; // "" for up to date
        int forceWarnings;
    };
    const Case cases[] = {
        {"same version", {{"1.9.1"}}, nullptr, "", 0},
        {"same version with a build number", {{"1.9.1.7"}}, nullptr, "", 0},
        {"newer", {{"1.9.2"}}, nullptr, "Orvane 1.9.2.0", 0},
        {"unreadable version", {{"newest"}}, nullptr, "", 0},
        {"force takes what is not newer", {{"1.9.1", P::pc_platform, "", "", "A"}, {"1.8", P::pc_platform, "", "", "B"}},
            "force", "A 1.9.1.0", 1 + 2},
        {"another platform", {{"1.9.2", P::mac_platform}}, nullptr, "", 0},
        {"every platform", {{"1.9.2", P::all_platform}}, nullptr, "Orvane 1.9.2.0", 0},
        {"system too old", {{"1.9.2", P::pc_platform, "10.1"}}, nullptr, "", 0},
        {"system too new", {{"1.9.2", P::pc_platform, "", "9.5"}}, nullptr, "", 0},
        {"system within bounds", {{"1.9.2", P::pc_platform, "6.1", "10.0"}}, nullptr, "Orvane 1.9.2.0", 0},
        {"ascending", {{"2.0.0", P::pc_platform, "", "", "A"}, {"2.1.0", P::pc_platform, "", "", "B"}}, nullptr,
            "B 2.1.0.0", 0},
        {"descending", {{"2.1.0", P::pc_platform, "", "", "B"}, {"2.0.0", P::pc_platform, "", "", "A"}}, nullptr,
            "B 2.1.0.0", 0},
        {"equal versions", {{"2.0.0", P::pc_platform, "", "", "first"}, {"2.0.0", P::pc_platform, "", "", "second"}},
            nullptr, "second 2.0.0.0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode)
            qputenv("ZEL_CLIENT_SELF_UPDATE", c.mode);
        else
            qunsetenv("ZEL_CLIENT_SELF_UPDATE");
        // The forcing lines are counted for each row, so those of an earlier row must not remain.
        LogCapture::clear();
        makeCheck();
        checkAgainst(c.offers);
        if (c.chosen.isEmpty()) {
            EXPECT_EQ(events, (QStringList{"status 1", "started", "status 3", "upToDate"}));
        } else {
            EXPECT_EQ(events, (QStringList{"status 1", "started", "status 2", "updateFound " + c.chosen}));
            EXPECT_EQ(found.url, "/orvane/" + c.chosen.section(' ', 0, -2).toStdString() + ".meta4");
        }
        EXPECT_EQ(linesHolding("Forcing self update because of ZEL_CLIENT_SELF_UPDATE=force"), c.forceWarnings);
    }
}

TEST_F(SelfUpdate, TheRecordOfAnOfferCarriesTheInstallerFileInTheClientsNumbering)
{
    // The title contains a space and a version, and both must come through unchanged into the
    // title and the URL of the record.
    Offer offer{"1.9.2", api::Artifact::all_platform, "10.0", "", "Orvane 1.9.2"};
    checkAgainst({offer});
    ASSERT_EQ(check->status(), SelfUpdateCheck::UpdateFound);
    EXPECT_EQ(found.upid, ownUpid);
    // These are the client's own numbers: an update is 2, all platforms 3, the download directory
    // 1 and an installer 1.
    EXPECT_EQ(found.type, 2);
    EXPECT_EQ(found.title, "Orvane 1.9.2");
    EXPECT_EQ(found.platform, 3);
    EXPECT_EQ(found.minimumOsVersion.toString(2), "10.0");
    // The offer names no upper bound, which must arrive as a null version.
    EXPECT_TRUE(found.maximumOsVersion.isNull());
    EXPECT_EQ(found.updateId, zel::commons::UPID::fromString("d4e5f6a7-b8c9-4d0e-8f1a-2b3c4d5e6f70"));
    EXPECT_EQ(found.targetFile, "Orvane_Setup");
    EXPECT_EQ(found.targetDirectory, 1);
    // This is the size of the second file. A size of 10 would mean that the ZIP listed first had
    // been taken.
    EXPECT_EQ(found.fileSize, 4194304u);
    EXPECT_EQ(found.fileType, 1);
    EXPECT_EQ(found.url, "/orvane/Orvane 1.9.2.meta4");
}

TEST_F(SelfUpdate, AnOfferWithoutAnInstallerFailsTheWholeCheckWithItsText)
{
    const QString text = "Could not retrieve an installer from the download service.";
    // The 1.9.2 offer could be installed, but the check does not fall back to it: the newer one
    // without an installer ends it with an error.
    checkAgainst({{"1.9.2"}, {"1.9.3", api::Artifact::pc_platform, "", "", "Orvane", false}});
    EXPECT_EQ(events, (QStringList{"status 1", "started", "status 4", "errorMessage " + text, "failed " + text}));
    EXPECT_EQ(check->errorMessage(), text);

    // A service failure keeps the stored text and reports none.
    service->control().setCannedReply(dev::endpoint::updates, statusReply(500));
    events.clear();
    check->start();
    // The list compares whole entries, so a failure that carried a text would not end this wait.
    EXPECT_TRUE(waitFor([&] { return events.contains("failed "); }));
    EXPECT_EQ(events, (QStringList{"status 1", "started", "status 4", "failed "}));
    EXPECT_EQ(check->errorMessage(), text);
}

TEST_F(SelfUpdate, AnswersForAnotherProductOrRequestTypeChangeNothing)
{
    sdk::ProductDownloadMetadata offer;
    offer.upid = ownUpid;
    offer.type = 1;
    offer.version = zel::commons::VersionNumber::fromString("2.0.0");
    offer.platform = 1;
    offer.files.push_back({"Orvane_Setup", 0, 1, 2, "/orvane/setup.meta4"});
    const QVector<sdk::ProductDownloadMetadata> offers{offer};
    const auto other = zel::commons::UPID::fromString(grainfield);
    // Each of the four calls is wrong in one respect only, the product or the request type, for
    // results as well as failures. The handlers are called directly, so no service takes part.
    check->onApiResult(other, sdk::ProductDownloadMetadataRequest::Updates, offers);
    check->onApiResult(ownUpid, sdk::ProductDownloadMetadataRequest::FullProducts, offers);
    check->onApiFailure(other, sdk::ProductDownloadMetadataRequest::Updates);
    check->onApiFailure(ownUpid, sdk::ProductDownloadMetadataRequest::Players);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(check->status(), SelfUpdateCheck::Idle);

    // The same answer for the own updates is handled even without a running check.
    check->onApiResult(ownUpid, sdk::ProductDownloadMetadataRequest::Updates, offers);
    // There are two spaces because the offer has no title. No "started" precedes, as no check was
    // begun.
    EXPECT_EQ(events, (QStringList{"status 2", "updateFound  2.0.0.0"}));
}

TEST_F(SelfUpdate, StartsWhileCheckingSendOneRequestAlsoFromTwoThreads)
{
    // The reply has to stay out long enough for all three starts to fall into the same running
    // check.
    service->control().holdRepliesUntilCalled(dev::endpoint::updates, 2, std::chrono::milliseconds(500));
    service->control().setCannedReply(dev::endpoint::updates, downloadsReply({artifactOf({"1.9.1"})}));
    QThread other;
    other.start();
    QObject starter;
    // Calls invoked on this object are queued to the other thread's event loop, which makes the
    // first start come from there.
    starter.moveToThread(&other);
    std::atomic<bool> startedThere{false};
    QMetaObject::invokeMethod(&starter, [&] {
        check->start();
        startedThere = true;
    });
    check->start();
    check->start();
    // The other loop must have run its start before it is told to quit, or the call might never
    // happen. The flag is atomic, as one thread sets it and another polls it.
    EXPECT_TRUE(waitFor([&] { return startedThere.load(); }));
    EXPECT_TRUE(waitFor([&] { return check->status() == SelfUpdateCheck::UpToDate; }));
    settle();
    other.quit();
    other.wait();
    // Three starts, one of them from the other thread, must add up to one request and one
    // "started".
    EXPECT_EQ(service->callCount(dev::endpoint::updates), 1);
    EXPECT_EQ(events.count("started"), 1);

    // A finished check starts anew: the view's retry.
    check->start();
    // The call count is awaited first, because the status may still read UpToDate from the check
    // that has just finished.
    EXPECT_TRUE(waitFor([&] { return service->callCount(dev::endpoint::updates) == 2; }));
    EXPECT_TRUE(waitFor([&] { return check->status() == SelfUpdateCheck::UpToDate; }));
}

TEST(ProductDownloadInfo, MapsTheServicesNumbersAndGivesZeroForUnknownOnes)
{
    struct Case {
        const char* table;
        std::int32_t (*map)(std::int32_t);
        std::vector<std::pair<int, int>> pairs;
    };
    // Each pair holds the service's number and then the client's. For the type, 3 becomes 1, 1
    // becomes 2 and 7 becomes 3. For the directory even 0 is a known value and becomes 1, so a
    // result of 0 stays free to mean unknown.
    const Case cases[] = {
        {"type", client::productDownloadType, {{3, 1}, {1, 2}, {7, 3}, {0, 0}, {2, 0}, {4, 0}, {8, 0}, {-1, 0}}},
        {"platform", client::productDownloadPlatform, {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {4, 0}, {-1, 0}}},
        {"target directory", client::productDownloadTargetDirectory, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {-1, 0}}},
        {"file type", client::productDownloadFileType, {{2, 1}, {3, 2}, {4, 3}, {0, 0}, {1, 0}, {5, 0}, {7, 0}}},
    };
    for (const Case& c : cases) {
        for (const auto& [wire, own] : c.pairs)
            EXPECT_EQ(c.map(wire), own) << c.table << " " << wire;
    }
}

// The mode is read from the environment, so each row runs in a process of its own.
TEST_F(SelfUpdate, TheEnvironmentSwitchesTheCheckOffOrForcesIt)
{
    struct Case {
        const char* environment;
        std::string output;
    };
    const std::string deprecated =
        "log ZEL_CLIENT_SKIP_SELF_UPDATE is deprecatd, use ZEL_CLIENT_SELF_UPDATE=skip instead\n";
    const std::string skipping = "log Skipping self update because of ZEL_CLIENT_SELF_UPDATE=skip\n";
    const std::string forcing = "log Forcing self update because of ZEL_CLIENT_SELF_UPDATE=force\n";
    const std::string checking = "status 1\nstarted\nlog Starting self-update check\n";
    const std::string stillChecking = "status 1 upToDate 0 started 1\n";
    // The older variable switches the check off even with the value 0, so its presence counts and
    // not its value. The newer one is compared exactly: "Skip" with a capital runs the check as
    // usual. A skipped check ends as up to date without ever starting.
    const Case cases[] = {
        {"ZEL_CLIENT_SKIP_SELF_UPDATE=0", deprecated + "status 3\nupToDate\n" + deprecated + "status 3 upToDate 1 started 0\n"},
        {"ZEL_CLIENT_SELF_UPDATE=skip", skipping + "status 3\nupToDate\n" + skipping + "status 3 upToDate 1 started 0\n"},
        {"ZEL_CLIENT_SELF_UPDATE=force", forcing + checking + forcing + stillChecking},
        {"ZEL_CLIENT_SELF_UPDATE=Skip", checking + stillChecking},
        {"ZEL_CLIENT_SELF_UPDATE=", checking + stillChecking},
        {"", checking + stillChecking},
    };
    for (const Case& c : cases) {
        // Both variables are removed first, so the row's own assignment is the only one the probe
        // sees. The port leads the probe to this fixture's service, and its error output is
        // dropped to keep the comparison exact.
        const std::string command = std::string("env -u ZEL_CLIENT_SELF_UPDATE -u ZEL_CLIENT_SKIP_SELF_UPDATE ") + c.environment + " " + SELFUPDATE_PROBE + " " + std::to_string(service->port()) + " 2>/dev/null";
        EXPECT_EQ(zel::test::commandOutput(command), c.output) << c.environment;
    }
}
