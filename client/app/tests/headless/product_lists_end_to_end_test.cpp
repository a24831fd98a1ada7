// The three product lists of a client with its view models, end to end against the development
// service, the engine, aria2c and the stand-in setup program: the test acts through the view
// models' slots by name, as the window's QML does, so every queued connection behind them is
// walked, and reads the rows as the views read them.
#include "DeploymentEndToEnd.h"

#include "DownloadListModel.h"
#include "oslayer/Registry.h"
#include "testsupport/PrivateSecretService.h"
#include "LogInViewModel.h"

#include <QSignalSpy>
#include <QUrl>

#include <filesystem>

#include <gtest/gtest.h>

using namespace zel::cloud::client;
using namespace zel::cloud::client::test;

namespace {

const QString kFullProduct = QString::fromLatin1(kFullProductUpid);
const auto kFullProductId = zel::commons::DownloadID::fromString("a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d");
using S = DownloadListModel;

class ProductListsEndToEnd : public DeploymentEndToEnd {
protected:
    // The window's INSTALL, UPDATE or re-install of a row: the row's own download and product.
    static bool deployRow(HeadlessClient& client, const DownloadListModel& list, bool reinstall = false)
    {
        const QString id = HeadlessClient::role(list, kFullProduct, "downloadID").toString();
        return !id.isEmpty() && client.call("downloader", "deploy", {id, kFullProduct, reinstall});
    }
    static int status(const DownloadListModel& list)
    {
        const auto row = HeadlessClient::row(list, kFullProduct);
        return row ? row->status : -1;
    }
    // The refresh button: allowed again a second after the last one ended.
    static bool refresh(HeadlessClient& client)
    {
        QObject* state = client.app().mainWindow() ? client.backend("applicationState") : nullptr;
        if (!state || !client.waitFor([&] { return state->property("globalRefreshEnabled").toBool(); }))
            return false;
        QSignalSpy running(state, SIGNAL(globalRefreshRunningChanged(bool)));
        client.call("applicationState", "startGlobalRefresh");
        return client.waitFor([&] { return running.count() >= 2; });
    }
    // What the Installed row shows of the product at rest: its own name, the installed version,
    // the size of its own installer, and the installed actions (status 0).
    void expectInstalledRow(const DownloadListModel& installed, const char* installedVersion) const
    {
        const auto row = HeadlessClient::row(installed, kFullProduct);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->name.toStdString(), "Grainfield");
        EXPECT_EQ(row->installedVersion.toStdString(), installedVersion);
        EXPECT_EQ(row->totalBytes, std::filesystem::file_size(service->filesFolder() + "/grainfield/Grainfield_2_1_0_14.zip"));
        EXPECT_EQ(row->status, S::UnknownStatus);
        EXPECT_EQ(HeadlessClient::role(installed, kFullProduct, "downloadID").toString().toStdString(),
            "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d")
            << "the row re-installs its own installer";
    }
};

} // namespace

TEST_F(ProductListsEndToEnd, InstallThenUpdateFromTheRowsAndTheListsFollowUntilTheRefreshRebuildsThem)
{
    HeadlessClient client(*service, ClientApplication::Front::Window);
    ASSERT_TRUE(client.signInThroughView());
    DownloadListModel& full = client.app().fullProductsModel();
    DownloadListModel& updates = client.app().updatesModel();
    DownloadListModel& installed = client.app().installedProductsModel();
    ASSERT_TRUE(client.waitFor([&] { return status(full) == S::UnknownStatus; }));

    // INSTALL on the "Not installed" row.
    RowStatusTrail fullTrail(full, kFullProduct);
    ASSERT_TRUE(deployRow(client, full));
    ASSERT_TRUE(client.waitFor([&] {
        const auto row = HeadlessClient::row(installed, kFullProduct);
        return status(full) == S::FullProductInstallSuccessStatus && row && row->installedVersion == "2.1.0"
            && HeadlessClient::row(updates, kFullProduct);
    })) << "statuses "
        << fullTrail.statuses().size();
    EXPECT_TRUE(fullTrail.contains(S::FullProductDownloadActiveStatus) || fullTrail.contains(S::FullProductDownloadQueuedStatus));
    expectInstalledRow(installed, "2.1.0");
    EXPECT_EQ(status(updates), S::UnknownStatus);

    // UPDATE on the "Available updates" row.
    RowStatusTrail updateTrail(updates, kFullProduct);
    ASSERT_TRUE(deployRow(client, updates));
    ASSERT_TRUE(client.waitFor([&] {
        const auto row = HeadlessClient::row(installed, kFullProduct);
        return status(updates) == S::UpdateInstallSuccessStatus && row && row->installedVersion == "2.1.1";
    })) << "update status "
        << status(updates);
    expectInstalledRow(installed, "2.1.1");
    // The finished rows keep their statuses: the full product is not offered again.
    EXPECT_EQ(status(full), S::FullProductInstallSuccessStatus);
    EXPECT_EQ(status(updates), S::UpdateInstallSuccessStatus);
    EXPECT_FALSE(HeadlessClient::row(full, kFullProduct)->deployable);
    EXPECT_EQ(fullTrail.statuses().constLast(), S::FullProductInstallSuccessStatus);

    // The refresh rebuilds the lists: the finished rows leave, the installed one stays.
    ASSERT_TRUE(refresh(client));
    EXPECT_TRUE(client.waitFor([&] { return status(full) == -1 && status(updates) == -1; }))
        << status(full) << " " << status(updates);
    expectInstalledRow(installed, "2.1.1");
}

// INSTALL ALL with the account's two products, then UPDATE ALL, then Log Out and sign-in again.
TEST_F(ProductListsEndToEnd, InstallAllAndUpdateAllListEachProductUnderItsOwnNameAndASignInRebuildsTheLists)
{
    const QString player = QString::fromLatin1(kPlayerUpid);
    HeadlessClient client(*service, ClientApplication::Front::Window);
    ASSERT_TRUE(client.signInThroughView());
    DownloadListModel& full = client.app().fullProductsModel();
    DownloadListModel& updates = client.app().updatesModel();
    DownloadListModel& installed = client.app().installedProductsModel();
    ASSERT_TRUE(client.waitFor([&] { return HeadlessClient::row(full, kFullProduct) && HeadlessClient::row(full, player); }));
    const QString playerName = HeadlessClient::row(full, player)->name;
    EXPECT_FALSE(playerName.isEmpty());

    ASSERT_TRUE(client.call("downloader", "deployAllFromNotInstalled"));
    ASSERT_TRUE(client.waitFor([&] {
        const auto grainfield = HeadlessClient::row(installed, kFullProduct);
        const auto lowtide = HeadlessClient::row(installed, player);
        return grainfield && grainfield->status == S::UnknownStatus && lowtide && lowtide->status == S::UnknownStatus
            && HeadlessClient::row(updates, kFullProduct);
    })) << "full "
        << status(full) << ", installed " << status(installed);
    expectInstalledRow(installed, "2.1.0");
    EXPECT_EQ(HeadlessClient::row(installed, player)->name.toStdString(), playerName.toStdString());
    for (const QString& upid : {kFullProduct, player}) {
        const auto row = HeadlessClient::row(full, upid);
        ASSERT_TRUE(row) << upid.toStdString();
        EXPECT_EQ(row->status, S::FullProductInstallSuccessStatus) << upid.toStdString();
    }

    ASSERT_TRUE(client.call("downloader", "deployAllFromAvailableUpdates"));
    ASSERT_TRUE(client.waitFor([&] {
        const auto row = HeadlessClient::row(installed, kFullProduct);
        return status(updates) == S::UpdateInstallSuccessStatus && row && row->installedVersion == "2.1.1"
            && row->status == S::UnknownStatus;
    })) << "update "
        << status(updates) << ", installed " << status(installed);
    expectInstalledRow(installed, "2.1.1");
    EXPECT_EQ(status(full), S::FullProductInstallSuccessStatus) << "never offered again";

    // Log Out, then sign in again: the lists as they are now.
    ASSERT_TRUE(client.call("login", "logout"));
    ASSERT_TRUE(client.waitFor([&] {
        return client.backend("login")->property("authenticationState").toInt() == LogInViewModel::NotAuthenticated;
    }));
    ASSERT_TRUE(client.signInThroughView());
    // Once the catalogue is back: the installed row has its installer again.
    EXPECT_TRUE(client.waitFor([&] {
        const auto row = HeadlessClient::row(installed, kFullProduct);
        return full.rowCount() == 0 && updates.rowCount() == 0 && installed.rowCount() == 2 && row
            && row->downloadId == kFullProductId;
    })) << full.rowCount()
        << " " << updates.rowCount() << " " << installed.rowCount();
    expectInstalledRow(installed, "2.1.1");
    const auto lowtide = HeadlessClient::row(installed, player);
    ASSERT_TRUE(lowtide);
    EXPECT_EQ(lowtide->status, S::UnknownStatus);
    EXPECT_EQ(lowtide->name.toStdString(), playerName.toStdString());
}

// Re-install from the Installed row's menu: of a product installed before the client started it
// runs, from the product's own installer; of one installed in this run it is refused.
TEST_F(ProductListsEndToEnd, ReinstallFromTheInstalledRowRunsTheProductsOwnInstallerOnceARunAndIsRefusedAfterwards)
{
    installFullProduct(*service);
    const std::size_t setupsBefore = setupRuns().size();
    HeadlessClient client(*service, ClientApplication::Front::Window);
    ASSERT_TRUE(client.signInThroughView());
    DownloadListModel& installed = client.app().installedProductsModel();
    DownloadListModel& updates = client.app().updatesModel();
    // The update is offered too: the Installed row still re-installs the product, not the update.
    ASSERT_TRUE(client.waitFor([&] { return status(installed) == S::UnknownStatus && status(updates) == S::UnknownStatus; }));
    expectInstalledRow(installed, "2.1.0");

    RowStatusTrail trail(installed, kFullProduct);
    ASSERT_TRUE(deployRow(client, installed, true));
    ASSERT_TRUE(client.waitFor([&] { return setupRuns().size() == setupsBefore + 1 && status(installed) == S::UnknownStatus; }))
        << "installed row " << status(installed);
    EXPECT_TRUE(trail.contains(S::FullProductInstallActiveStatus) || trail.contains(S::FullProductInstallQueuedStatus));
    EXPECT_FALSE(trail.contains(S::FullProductInstallFailedStatus));
    EXPECT_FALSE(trail.contains(S::UpdateDownloadActiveStatus)) << "the update was deployed instead";
    EXPECT_TRUE(served("/grainfield/Grainfield_2_1_0_14.zip"));
    EXPECT_FALSE(served("/grainfield/Grainfield_2_1_1_Update.exe"));
    expectInstalledRow(installed, "2.1.0");
    EXPECT_EQ(status(updates), S::UnknownStatus);
    EXPECT_FALSE(HeadlessClient::row(client.app().fullProductsModel(), kFullProduct));

    // A second time in this run: the refusal, and nothing runs.
    QObject* banner = client.backend("errorWarningModel");
    QSignalSpy shown(banner, SIGNAL(modelUpdated()));
    ASSERT_TRUE(deployRow(client, installed, true));
    ASSERT_TRUE(client.waitFor([&] { return banner->property("title").toString() == "Installation has been prevented"; }))
        << banner->property("title").toString().toStdString();
    EXPECT_EQ(banner->property("description").toString().toStdString(),
        "You cannot install and reinstall in the same session. Please restart Orvane.");
    EXPECT_EQ(setupRuns().size(), setupsBefore + 1);
    EXPECT_EQ(status(installed), S::UnknownStatus);
}

// The product's content folder moved away: its Installed row shows the broken installation (26);
// RELOCATE to the folder that now holds it, and the row shows it installed there.
TEST_F(ProductListsEndToEnd, RelocateFromTheInstalledRowToTheFolderThatNowHoldsTheProduct)
{
    namespace fx = zel::installer::fixtures;
    installFullProduct(*service);
    // A product that keeps content records its folder beside its install folder.
    std::filesystem::create_directories(fx::hostC("Content/Grainfield/Samples"));
    zel::os::RegValue value;
    value.type = zel::os::RegType::String;
    value.data = zel::os::regStringBytes("C:\\Content\\Grainfield");
    ASSERT_EQ(zel::os::regSetValue({zel::os::Hive::LocalMachine, zel::os::RegistryView::View64, "Software\\Velmora\\Grainfield"},
                  "ContentDir", value),
        0);
    const std::string moved = fx::hostC("Moved/Grainfield");
    std::filesystem::create_directories(std::filesystem::path(moved).parent_path());
    std::filesystem::rename(fx::hostC("Content/Grainfield"), moved);

    HeadlessClient client(*service, ClientApplication::Front::Window);
    ASSERT_TRUE(client.signInThroughView());
    DownloadListModel& installed = client.app().installedProductsModel();
    ASSERT_TRUE(client.waitFor([&] { return status(installed) == S::InstallationBrokenStatus; })) << status(installed);
    const auto broken = HeadlessClient::row(installed, kFullProduct);
    EXPECT_TRUE(broken->contentDirBroken);
    EXPECT_FALSE(broken->installDirBroken);

    // The relocation dialog hands over the row's folders, as the URLs QML makes of them, with the
    // one the user browsed to.
    const auto folder = [](const QString& text) { return QUrl(text); };
    ASSERT_TRUE(client.call("productRelocation", "relocateProduct",
        {kFullProduct, QUrl::fromLocalFile(QString::fromStdString(moved)), folder(broken->installDir),
            folder(broken->installDirVst), folder(broken->installDirVst64)}));
    ASSERT_TRUE(client.waitFor([&] {
        const auto row = HeadlessClient::row(installed, kFullProduct);
        return row && row->status == S::UnknownStatus && !row->contentDirBroken;
    })) << status(installed)
        << " " << client.backend("errorWarningModel")->property("description").toString().toStdString()
        << HeadlessClient::row(installed, kFullProduct)->contentDir.toStdString();
    const auto relocated = HeadlessClient::row(installed, kFullProduct);
    EXPECT_TRUE(relocated->contentDir.contains("Moved")) << relocated->contentDir.toStdString();
    expectInstalledRow(installed, "2.1.0");
}

// Quit and start again: signed in from the kept sign-in, without the form, and the lists as the
// machine is now.
TEST_F(ProductListsEndToEnd, QuitAndStartAgainSignsInFromTheKeptSignInWithTheListsRight)
{
    zel::test::PrivateSecretService keyring;
    ASSERT_TRUE(keyring.ready());
    {
        HeadlessClient client(*service, ClientApplication::Front::Window);
        ASSERT_TRUE(client.signInThroughView());
        DownloadListModel& full = client.app().fullProductsModel();
        ASSERT_TRUE(client.waitFor([&] { return status(full) == S::UnknownStatus; }));
        ASSERT_TRUE(deployRow(client, full));
        ASSERT_TRUE(client.waitFor([&] {
            const auto row = HeadlessClient::row(client.app().installedProductsModel(), kFullProduct);
            return row && row->installedVersion == "2.1.0";
        }));
    }
    const int signInsBefore = service->callCount(zel::devservice::endpoint::logIn);
    HeadlessClient client(*service, ClientApplication::Front::Window);
    QObject* login = client.backend("login");
    ASSERT_TRUE(client.waitFor([&] {
        return login->property("authenticationState").toInt() == LogInViewModel::Authenticated;
    })) << login->property("error").toString().toStdString();
    EXPECT_EQ(service->callCount(zel::devservice::endpoint::logIn), signInsBefore) << "no sign-in with the form";
    EXPECT_GE(service->callCount(zel::devservice::endpoint::refreshToken), 1);
    DownloadListModel& installed = client.app().installedProductsModel();
    DownloadListModel& updates = client.app().updatesModel();
    DownloadListModel& full = client.app().fullProductsModel();
    ASSERT_TRUE(client.waitFor([&] {
        const auto row = HeadlessClient::row(installed, kFullProduct);
        return row && row->downloadId == kFullProductId && status(updates) == S::UnknownStatus
            && HeadlessClient::row(full, QString::fromLatin1(kPlayerUpid));
    })) << installed.rowCount()
        << " " << updates.rowCount() << " " << full.rowCount();
    expectInstalledRow(installed, "2.1.0");
    EXPECT_FALSE(HeadlessClient::row(full, kFullProduct)) << "installed in the last run: not offered";
}
