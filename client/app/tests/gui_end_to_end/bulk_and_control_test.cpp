// The bulk actions with two products, and a row's pause, resume and cancel.
#include "WindowSuite.h"

using namespace zel::cloud::client::test;

namespace {

// Follows the row's statuses until one of them satisfies the condition; the trail so far.
QVector<int> follow(WindowProgram& client, const QString& model, const QString& name, QVector<int>& trail,
    const std::function<bool(int)>& until)
{
    // A status that comes and goes between two polls is missed, and a missing row counts as -1.
    // The wait's result is dropped: after a timeout the trail ends in the last status seen, so
    // callers check trail.last().
    waitUntil([&] {
        const auto row = client.row(model, name);
        const int status = row ? row->status : -1;
        // Only changes are added: polls of 1, 1, 2, 2 add 1, 2, and a later return to 1 is added
        // again.
        if (trail.isEmpty() || trail.last() != status)
            trail << status;
        return until(status);
    });
    return trail;
}

} // namespace

TEST_F(WindowSuite, InstallAllThenUpdateAllDeployBothProducts)
{
    auto client = signedInClient();
    ASSERT_TRUE(client);
    show(*client, Section::NotInstalled);
    chooseStyle(*client, true);
    // The click is sent only once, so the action must be enabled before it.
    ASSERT_TRUE(client->waitForValue("deployableProductsCheck.installAllEnabled", true));
    client->click(bulkAction(*client));
    confirmFirstInstallation(*client);
    for (const char* name : {kFullProductName, kPlayerName})
        EXPECT_TRUE(client->waitForRow("fullProductsModel", name, 9)) << client->describe("fullProductsModel");
    client->screenshot("g-installed-all");
    EXPECT_TRUE(client->waitForValue("fullProductsModel.deployableCount", 0));
    EXPECT_TRUE(waitUntil([&] { return client->rows("installedProductsModel").size() == 2; }))
        << client->describe("installedProductsModel");

    // Looked up by upid, since the updates model may list the product under another name than
    // kFullProductName.
    ASSERT_TRUE(waitUntil([&] { return !nameOf(*client, Section::Updates, kFullProductUpid).isEmpty(); }))
        << client->describe("updatesModel");
    show(*client, Section::Updates);
    ASSERT_TRUE(client->waitForValue("deployableProductsCheck.updateAllEnabled", true));
    client->click(bulkAction(*client));
    const QString update = nameOf(*client, Section::Updates, kFullProductUpid);
    // A finished update shows as 24 here, where a finished installation shows as 9.
    EXPECT_TRUE(client->waitForRow("updatesModel", update, 24)) << client->describe("updatesModel");
    EXPECT_TRUE(client->waitForValue("updatesModel.deployableCount", 0));
    client->screenshot("g-updated-all");
    EXPECT_TRUE(waitUntil([&] {
        const auto row = client->row("installedProductsModel", kFullProductName);
        return row && row->installedVersion == "2.1.1";
    })) << client->describe("installedProductsModel");
    // The row may have left this model, but if it is still there it must count as installed, not
    // be on offer again.
    const auto offered = client->row("fullProductsModel", kFullProductName);
    EXPECT_TRUE(!offered || offered->status == 9) << client->describe("fullProductsModel");
    expectNoFaults(*client);
}

TEST_F(WindowSuite, ARowsDownloadPausesResumesAndIsCancelledFromItsProgressLine)
{
    // Slow enough that the download is still running at each click.
    startService(64 * 1024);
    // The program is pointed at *service when it starts, so the limited service must already have
    // replaced the fixture's first one.
    auto client = signedInClient();
    ASSERT_TRUE(client);
    show(*client, Section::NotInstalled);
    chooseStyle(*client, true);
    client->click(actionButton(*client, Section::NotInstalled, kFullProductName));
    confirmFirstInstallation(*client);
    QVector<int> trail;
    // Any status from 5 up also ends the wait, so a download that went past 2 fails the check
    // below at once instead of after the full timeout.
    follow(*client, "fullProductsModel", kFullProductName, trail, [](int status) { return status == 2 || status >= 5; });
    ASSERT_EQ(trail.last(), 2) << client->describe("fullProductsModel");

    // For a first row, whose top is 40 + 140 = 180, the click lands at y = 180 + 40 + 8 = 228, and
    // cancel sits 20 pixels to its right.
    client->click(pauseResume(*client, Section::NotInstalled, kFullProductName));
    follow(*client, "fullProductsModel", kFullProductName, trail, [](int status) { return status == 4 || status >= 5; });
    ASSERT_EQ(trail.last(), 4) << client->describe("fullProductsModel");
    client->screenshot("h-paused");

    client->click(pauseResume(*client, Section::NotInstalled, kFullProductName));
    // The trail still ends in 4 from the pause, so the 2 seen now is a new entry and proves the
    // resume.
    follow(*client, "fullProductsModel", kFullProductName, trail, [](int status) { return status == 2 || status >= 5; });
    ASSERT_EQ(trail.last(), 2) << client->describe("fullProductsModel");
    client->screenshot("h-resumed");

    client->click(cancelDownload(*client, Section::NotInstalled, kFullProductName));
    // A row that is briefly absent gives -1, which does not end the wait; only the return to 0
    // counts as cancelled.
    follow(*client, "fullProductsModel", kFullProductName, trail, [](int status) { return status == 0 || status >= 5; });
    ASSERT_EQ(trail.last(), 0) << client->describe("fullProductsModel");
    // Offered again, without a progress line.
    EXPECT_TRUE(waitUntil([&] { return !showsBarTrack(client->screen(), *client, Section::NotInstalled, kFullProductName); }));
    client->screenshot("h-cancelled");
    EXPECT_FALSE(client->row("installedProductsModel", kFullProductName));
    expectNoFaults(*client);
}
