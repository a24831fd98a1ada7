// A product's own INSTALL and its update's UPDATE through the real window, and what the lists
// show after each: the product under its own name in "Installed", its update offered, the
// finished rows until the next refresh, the sidebar's counts.
#include "WindowSuite.h"

using namespace zel::cloud::client::test;

namespace {

// Polls the row until its status satisfies the predicate and returns the distinct statuses seen on
// the way, in order. Polling can miss a status that lasts less than the gap between two looks, so
// callers check where the trail ends, not each step. If the row never appears, the trail stays
// empty.
QVector<int> statusTrail(WindowProgram& client, const QString& model, const QString& name,
    const std::function<bool(int)>& until, int ms = kStepMs)
{
    QVector<int> trail;
    waitUntil([&] {
        const auto row = client.row(model, name);
        // A row that is not in the model at this moment means keep waiting, not failure; it adds
        // nothing to the trail.
        if (!row)
            return false;
        // Only a change is recorded: polls that see 1, 1, 2, 2, 9 leave 1, 2, 9.
        if (trail.isEmpty() || trail.last() != row->status)
            trail << row->status;
        return until(row->status);
    },
        ms);
    // The wait's own result is dropped. After a timeout the last entry is the status the row was
    // stuck at, so the caller's check on it fails and names that status.
    return trail;
}

} // namespace

TEST_F(WindowSuite, TheRowsInstallShowsItsProgressThenTheProductUnderItsOwnNameInInstalled)
{
    // Slow enough that the download's progress shows for a while.
    startService(256 * 1024);
    auto client = signedInClient();
    ASSERT_TRUE(client);
    show(*client, Section::NotInstalled);
    chooseStyle(*client, true);
    client->screenshot("b-not-installed");
    EXPECT_EQ(client->number("fullProductsModel.deployableCount"), 2);
    // Taken before the installation, to be compared with the size of the row in the installed list
    // afterwards.
    const qint64 size = client->row("fullProductsModel", kFullProductName)->totalBytes;

    // INSTALL opens the first-installation dialog; its CONFIRM starts the download.
    client->click(actionButton(*client, Section::NotInstalled, kFullProductName));
    ASSERT_TRUE(client->waitForValue("qmlFirstInstallationDialog.visible", true)) << client->log().toStdString();
    client->screenshot("b-first-installation-dialog");
    client->click(firstInstallationConfirm(*client));
    ASSERT_TRUE(client->waitForValue("qmlFirstInstallationDialog.visible", false));

    // The progress: the row downloads, with its progress line, its bar and its bytes.
    const QVector<int> downloading = statusTrail(*client, "fullProductsModel", kFullProductName,
        [](int status) { return status == 2 || status >= 5; });
    // The predicate also stops at 5 and above, so a download that ends or fails before it is seen
    // shows its status here at once instead of using up the whole wait.
    ASSERT_EQ(downloading.last(), 2) << client->log().toStdString();
    // While it downloads the line shows its status text, the bytes so far and a growing bar.
    QImage first = client->screenshot("b-downloading");
    const QRect bytes = progressTextArea(*client, Section::NotInstalled, kFullProductName);
    EXPECT_TRUE(hasInk(first, statusTextArea(*client, Section::NotInstalled, kFullProductName)));
    // One poll must find all three together: status 2, some bar and some ink for the bytes. A bar
    // seen at another status does not count.
    EXPECT_TRUE(waitUntil([&] {
        const QImage now = client->screen();
        return client->row("fullProductsModel", kFullProductName)->status == 2
            && barFill(now, *client, Section::NotInstalled, kFullProductName) > 0 && hasInk(now, bytes);
    }));
    // One image serves as the baseline for both the bar and the bytes, so both are measured from
    // the same moment.
    const QImage earlier = client->screen();
    const int earlierFill = barFill(earlier, *client, Section::NotInstalled, kFullProductName);
    EXPECT_TRUE(waitUntil([&] {
        const QImage now = client->screen();
        // The bytes are compared as pixels, not read as text: a changed picture of the same area
        // is enough, but it must come in the same poll as a longer bar.
        return barFill(now, *client, Section::NotInstalled, kFullProductName) > earlierFill
            && now.copy(bytes) != earlier.copy(bytes);
    })) << "the bar and the bytes did not advance";
    client->screenshot("b-downloading");

    // Done: the setup program ran, and the rescan confirms the product.
    const QVector<int> trail = statusTrail(*client, "fullProductsModel", kFullProductName,
        [](int status) { return status == 9 || status == 5 || status == 10; });
    // Of the three statuses that end the wait only 9 passes; 5 and 10 are there to fail promptly
    // with the log.
    ASSERT_EQ(trail.last(), 9) << client->log().toStdString();
    ASSERT_TRUE(client->waitForRow("installedProductsModel", kFullProductName)) << client->describe("installedProductsModel");
    const auto installed = client->row("installedProductsModel", kFullProductName);
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->upid.toStdString(), kFullProductUpid);
    EXPECT_EQ(installed->installedVersion.toStdString(), "2.1.0");
    EXPECT_EQ(installed->totalBytes, size);
    // The update is looked for by upid, as its row may carry another name than the product's.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& row : client->rows("updatesModel"))
            if (row.upid == kFullProductUpid)
                return true;
        return false;
    })) << client->log().toStdString();
    // The counts the sidebar shows: the player is left to install, the update to take.
    EXPECT_TRUE(client->waitForValue("fullProductsModel.deployableCount", 1));
    EXPECT_TRUE(client->waitForValue("updatesModel.deployableCount", 1));
    // The finished row stays, as installed, until the next refresh.
    EXPECT_EQ(client->row("fullProductsModel", kFullProductName)->status, 9);
    client->screenshot("b-installed-row-kept");
    show(*client, Section::Installed);
    client->screenshot("b-installed");
    show(*client, Section::Updates);
    client->screenshot("b-updates");

    show(*client, Section::NotInstalled);
    client->click(refreshButton(*client));
    EXPECT_TRUE(client->waitForNoRow("fullProductsModel", kFullProductName)) << client->log().toStdString();
    // The player's row shows that the refresh took out the finished product alone and did not just
    // empty the list.
    EXPECT_TRUE(client->waitForRow("fullProductsModel", kPlayerName));
    client->screenshot("b-after-refresh");
    expectNoFaults(*client);
}

TEST_F(WindowSuite, TheUpdateRowsUpdateShowsTheNewVersionInstalledAndNeverOffersTheFullProductAgain)
{
    auto client = signedInClient();
    ASSERT_TRUE(client);
    show(*client, Section::NotInstalled);
    chooseStyle(*client, true);
    installFromRow(*client, kFullProductName);
    // The update is offered only some time after the installation, and its name is needed to find
    // its row and button below.
    ASSERT_TRUE(waitUntil([&] { return !nameOf(*client, Section::Updates, kFullProductUpid).isEmpty(); }))
        << client->describe("updatesModel");
    const QString update = nameOf(*client, Section::Updates, kFullProductUpid);

    show(*client, Section::Updates);
    client->screenshot("d-update-offered");
    client->click(actionButton(*client, Section::Updates, update));
    const QVector<int> trail = statusTrail(*client, "updatesModel", update,
        [](int status) { return status == 24 || status == 20 || status == 25; });
    ASSERT_EQ(trail.last(), 24) << client->describe("updatesModel") << "\n"
                                << client->log().toStdString();
    client->screenshot("d-updated");

    // "Installed" shows the new version, as installed, with no progress line.
    ASSERT_TRUE(waitUntil([&] {
        // The row is tested before its version, since it may be absent during a poll. The version
        // goes from 2.1.0 to 2.1.1 under the same product name.
        const auto row = client->row("installedProductsModel", kFullProductName);
        return row && row->installedVersion == "2.1.1";
    })) << client->describe("installedProductsModel");
    show(*client, Section::Installed);
    const auto installed = client->row("installedProductsModel", kFullProductName);
    EXPECT_EQ(installed->status, 0);
    EXPECT_FALSE(showsBarTrack(client->screen(), *client, Section::Installed, kFullProductName));
    client->screenshot("d-installed-new-version");

    // "Not installed" never offers the full product again.
    auto offersFullProduct = [&] {
        // No row, or a row at 9 kept from this run's installation, counts as not offered; a row
        // with another status, such as 0, counts as offered.
        const auto row = client->row("fullProductsModel", kFullProductName);
        return row && row->status != 9;
    };
    EXPECT_FALSE(offersFullProduct()) << client->describe("fullProductsModel");

    // The update row stays at 24 until the next refresh, which removes it.
    EXPECT_EQ(client->row("updatesModel", update)->status, 24);
    client->click(refreshButton(*client));
    EXPECT_TRUE(client->waitForNoRow("updatesModel", update)) << client->describe("updatesModel");
    // Stricter than the check before the refresh: now even the row at 9 has to be gone.
    EXPECT_TRUE(client->waitForNoRow("fullProductsModel", kFullProductName)) << client->describe("fullProductsModel");
    EXPECT_TRUE(client->waitForRow("installedProductsModel", kFullProductName));
    EXPECT_EQ(client->row("installedProductsModel", kFullProductName)->installedVersion.toStdString(), "2.1.1");
    client->screenshot("d-after-refresh");
    expectNoFaults(*client);
}

TEST_F(WindowSuite, TheCardsInstallShowsItsProgressThenTheProductUnderItsOwnNameInInstalled)
{
    startService(256 * 1024);
    auto client = signedInClient();
    ASSERT_TRUE(client);
    show(*client, Section::NotInstalled);
    chooseStyle(*client, false);
    client->screenshot("c-cards");

    // The index is taken once and used for the button and later for the bar, which relies on the
    // card keeping its place while it downloads.
    const int card = cardIndex(*client, Section::NotInstalled, kFullProductName);
    client->click(cardActionButton(*client, card));
    ASSERT_TRUE(client->waitForValue("qmlFirstInstallationDialog.visible", true)) << client->log().toStdString();
    client->click(firstInstallationConfirm(*client));
    ASSERT_TRUE(client->waitForValue("qmlFirstInstallationDialog.visible", false));

    // Its progress bar, under the image, fills while it downloads.
    const QVector<int> downloading = statusTrail(*client, "fullProductsModel", kFullProductName,
        [](int status) { return status == 2 || status >= 5; });
    ASSERT_EQ(downloading.last(), 2) << client->log().toStdString();
    // Measures the bar by counting the pixels in its colour along one horizontal line as wide as
    // the card's image.
    auto fill = [&] {
        const QImage screen = client->screen();
        const QRect image = cardImage(*client, card).translated(client->geometry().topLeft());
        int filled = 0;
        for (int x = image.left(); x <= image.right(); ++x) {
            // bottom() is the image's last row of pixels, so this is the third row below it: an
            // image from 100 with height 80 ends at 179 and is sampled at 182.
            const QColor seen = screen.pixelColor(x, image.bottom() + 3);
            // Each match adds 1. The tolerance is per channel: red 0x3e is 62, so 33 to 91 passes.
            filled += std::abs(seen.red() - 0x3e) < 30 && std::abs(seen.green() - 0x8c) < 30 && std::abs(seen.blue() - 0xbb) < 30;
        }
        return filled;
    };
    // The bar must have begun before the baseline is taken, so that the growth checked next is
    // from one visible length to a longer one.
    ASSERT_TRUE(waitUntil([&] { return fill() > 0; }));
    const int earlier = fill();
    client->screenshot("c-downloading");
    EXPECT_TRUE(waitUntil([&] { return fill() > earlier; })) << "the bar did not advance";

    const QVector<int> trail = statusTrail(*client, "fullProductsModel", kFullProductName,
        [](int status) { return status == 9 || status == 5 || status == 10; });
    ASSERT_EQ(trail.last(), 9) << client->log().toStdString();
    ASSERT_TRUE(client->waitForRow("installedProductsModel", kFullProductName)) << client->describe("installedProductsModel");
    EXPECT_EQ(client->row("installedProductsModel", kFullProductName)->installedVersion.toStdString(), "2.1.0");
    EXPECT_TRUE(client->waitForValue("fullProductsModel.deployableCount", 1));
    EXPECT_TRUE(client->waitForValue("updatesModel.deployableCount", 1));
    client->screenshot("c-installed-card-kept");
    client->click(refreshButton(*client));
    EXPECT_TRUE(client->waitForNoRow("fullProductsModel", kFullProductName)) << client->describe("fullProductsModel");
    client->screenshot("c-after-refresh");
    expectNoFaults(*client);
}
