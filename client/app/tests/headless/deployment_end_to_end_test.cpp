// Deployments of a headless client from the development service, end to end: the download by
// aria2c from the service's file server, the check of its size and SHA-256, the stand-in setup
// program run by the installer library, and the rescan that confirms the installation.
#include "DeploymentEndToEnd.h"

#include "ProductDownloadsModel.h"
#include "Configuration.h"

#include "oslayer/HostPath.h"

#include <Fixtures.h>
#include <devservice/FileServer.h>
#include <nlohmann/json.hpp>
#include <testsupport/Sha256.h>

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

using namespace zel::cloud::client;
using namespace zel::cloud::client::test;

namespace {

const QString kFullProduct = QString::fromLatin1(kFullProductUpid);

std::string sha256Of(const std::string& hostPath)
{
    return zel::test::sha256HexOfFile(hostPath);
}

std::string argumentStartingWith(const std::vector<std::string>& argv, const std::string& prefix)
{
    const auto found = std::find_if(argv.begin(), argv.end(), [&](const std::string& a) { return a.rfind(prefix, 0) == 0; });
    return found == argv.end() ? std::string() : found->substr(prefix.size());
}

} // namespace

TEST_F(DeploymentEndToEnd, TheFullProductThenItsUpdateAreDownloadedCheckedInstalledAndConfirmed)
{
    HeadlessClient client(*service);
    ASSERT_TRUE(client.signIn());
    QString applicationLocation;
    client.onWorker([&] { applicationLocation = client.app().configuration().appLocation().toLocalFile(); });
    const std::string applicationFolder = zel::os::fromHostPath(applicationLocation.toStdString());
    ASSERT_FALSE(applicationFolder.empty());

    // The full product, from the full-products list.
    DownloadListModel& fullProducts = client.app().fullProductsModel();
    const auto offered = client.waitForRow(fullProducts, kFullProduct, DownloadListModel::UnknownStatus);
    ASSERT_TRUE(offered && offered->status == DownloadListModel::UnknownStatus);
    RowStatusTrail fullTrail(fullProducts, kFullProduct);
    client.deploy(offered->downloadId);
    const auto installed = client.waitForRow(fullProducts, kFullProduct, DownloadListModel::FullProductInstallSuccessStatus);
    ASSERT_TRUE(installed);
    ASSERT_EQ(installed->status, DownloadListModel::FullProductInstallSuccessStatus) << installed->failureReason.toStdString();
    EXPECT_FALSE(fullTrail.contains(DownloadListModel::FullProductDownloadFailedStatus));
    EXPECT_FALSE(fullTrail.contains(DownloadListModel::FullProductInstallFailedStatus));
    EXPECT_TRUE(served("/grainfield/Grainfield_2_1_0_14.zip"));
    // The bytes that ran are the service's: checked by size and SHA-256 before the install.
    const auto record = client.app().productDownloads().download(offered->downloadId);
    EXPECT_EQ(record->sha256.toStdString(), sha256Of(service->filesFolder() + "/grainfield/Grainfield_2_1_0_14.zip"));
    // The setup program's success shows at once; the rescan that confirms it follows.
    EXPECT_TRUE(client.waitFor([&] { return scannedVersion(client) == zel::commons::VersionNumber::fromString("2.1.0.14"); }));
    DownloadListModel& installedList = client.app().installedProductsModel();
    EXPECT_TRUE(client.waitFor([&] {
        const auto listed = HeadlessClient::row(installedList, kFullProduct);
        return listed && listed->installedVersion == "2.1.0";
    }));

    auto runs = setupRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NE(std::find(runs[0].begin(), runs[0].end(), "/s"), runs[0].end()) << "silently";
    const std::string target = argumentStartingWith(runs[0], "TARGETDIR=");
    EXPECT_EQ(target.rfind(applicationFolder + "\\", 0), 0u) << target << " is not below " << applicationFolder;
    EXPECT_FALSE(argumentStartingWith(runs[0], "CONTENTDIR=").empty());

    // Then its update, which the installation made available.
    DownloadListModel& updates = client.app().updatesModel();
    const auto update = client.waitForRow(updates, kFullProduct, DownloadListModel::UnknownStatus);
    ASSERT_TRUE(update && update->status == DownloadListModel::UnknownStatus);
    RowStatusTrail updateTrail(updates, kFullProduct);
    client.deploy(update->downloadId);
    ASSERT_TRUE(client.waitFor([&] {
        return updateTrail.contains(DownloadListModel::UpdateInstallSuccessStatus)
            || updateTrail.contains(DownloadListModel::UpdateDownloadFailedStatus)
            || updateTrail.contains(DownloadListModel::UpdateInstallFailedStatus);
    }));
    EXPECT_TRUE(updateTrail.contains(DownloadListModel::UpdateInstallSuccessStatus));
    // The installed update is offered no more, yet its row stays with its success for the run.
    const auto updated = client.waitForRow(updates, kFullProduct, DownloadListModel::UpdateInstallSuccessStatus);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->status, DownloadListModel::UpdateInstallSuccessStatus) << updated->failureReason.toStdString();
    EXPECT_TRUE(served("/grainfield/Grainfield_2_1_1_Update.exe"));
    EXPECT_TRUE(client.waitFor([&] { return scannedVersion(client) == zel::commons::VersionNumber::fromString("2.1.1.0"); }));
    EXPECT_TRUE(client.waitFor([&] {
        const auto listed = HeadlessClient::row(installedList, kFullProduct);
        return listed && listed->installedVersion == "2.1.1";
    }));
    const auto afterRescan = HeadlessClient::row(updates, kFullProduct);
    ASSERT_TRUE(afterRescan) << "the installed update's row left the list";
    EXPECT_EQ(afterRescan->status, DownloadListModel::UpdateInstallSuccessStatus);
    runs = setupRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NE(std::find(runs[1].begin(), runs[1].end(), "/s"), runs[1].end());
}
