// The three product lists of a client with its view models, end to end against the development
// service, the engine, aria2c and the stand-in setup program: the test acts through the view
// models' slots by name, as the window's QML does, so every queued connection behind them is
// walked, and reads the rows as the views read them.
#include "DeploymentEndToEnd.h"

#include "DownloadListModel.h"

#include <QSignalSpy>

#include <filesystem>

#include <gtest/gtest.h>

using namespace zel::cloud::client;
using namespace zel::cloud::client::test;

namespace {

const QString kFullProduct = QString::fromLatin1(kFullProductUpid);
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
    })) << "statuses " << fullTrail.statuses().size();
    EXPECT_TRUE(fullTrail.contains(S::FullProductDownloadActiveStatus) || fullTrail.contains(S::FullProductDownloadQueuedStatus));
    expectInstalledRow(installed, "2.1.0");
    EXPECT_EQ(status(updates), S::UnknownStatus);

    // UPDATE on the "Available updates" row.
    RowStatusTrail updateTrail(updates, kFullProduct);
    ASSERT_TRUE(deployRow(client, updates));
    ASSERT_TRUE(client.waitFor([&] {
        const auto row = HeadlessClient::row(installed, kFullProduct);
        return status(updates) == S::UpdateInstallSuccessStatus && row && row->installedVersion == "2.1.1";
    })) << "update status " << status(updates);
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
