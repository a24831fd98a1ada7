// The catalogue of a headless client against the development service and the real engine: what
// the demo account's products become after sign-in, on a machine without them and on one where
// the full product is installed already.
#include "DeploymentEndToEnd.h"

#include "IEasyPAL.h"
#include "ProductDownloadsModel.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zel::cloud::client;
using namespace zel::cloud::client::test;

namespace {

const QString kFullProduct = QString::fromLatin1(kFullProductUpid);
const auto kFullProductId = zel::commons::DownloadID::fromString("a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d");
const auto kUpdateId = zel::commons::DownloadID::fromString("b2c3d4e5-f6a7-4b8c-9d0e-1f2a3b4c5d6e");

std::uint64_t servedSize(const zel::devservice::DevService& service, const std::string& file)
{
    return std::filesystem::file_size(service.filesFolder() + "/" + file);
}

class CatalogueEndToEnd : public ::testing::Test {
protected:
    std::unique_ptr<zel::devservice::DevService> service = startSampleService();
};

} // namespace

TEST_F(CatalogueEndToEnd, TheOwnedFullProductIsListedNotInstalledAfterSignIn)
{
    HeadlessClient client(*service);
    ASSERT_TRUE(client.signIn());
    const auto row = client.waitForRow(client.app().fullProductsModel(), kFullProduct, DownloadListModel::UnknownStatus);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, DownloadListModel::UnknownStatus);
    EXPECT_EQ(row->downloadId, kFullProductId);
    EXPECT_EQ(row->name, "Grainfield");
    EXPECT_EQ(row->version, "2.1.0");
    EXPECT_EQ(row->totalBytes, servedSize(*service, "grainfield/Grainfield_2_1_0_14.zip"));
    // The detail panel's vendor: the engine knows the owned product, though it names it not relevant.
    EXPECT_TRUE(client.waitFor([&] {
        const auto shown = HeadlessClient::row(client.app().fullProductsModel(), kFullProduct);
        return shown && shown->vendor == "Velmora";
    }));
    // Not installed: no update, nothing in the installed list.
    EXPECT_FALSE(HeadlessClient::row(client.app().updatesModel(), kFullProduct));
    EXPECT_FALSE(HeadlessClient::row(client.app().installedProductsModel(), kFullProduct));
}

// The records come from the engine's update database, filled from the service's answers: the
// identifiers are the service's update ids, the sizes the served files', and the engine gives each
// the path of its metalink on the service.
TEST_F(CatalogueEndToEnd, TheFullProductAndItsUpdateArriveAsTheEnginesRecords)
{
    installFullProduct(*service);
    HeadlessClient client(*service);
    ASSERT_TRUE(client.signIn());
    ProductDownloadsModel& downloads = client.app().productDownloads();
    ASSERT_TRUE(client.waitFor([&] {
        return downloads.download(kFullProductId)->downloadId == kFullProductId
            && downloads.download(kUpdateId)->downloadId == kUpdateId;
    }));
    const struct {
        zel::commons::DownloadID id;
        ProductDownload::eType type;
        const char* title;
        const char* version;
        const char* file;
        const char* metalink;
    } rows[] = {
        {kFullProductId, ProductDownload::FullProduct, "Grainfield", "2.1.0.14", "grainfield/Grainfield_2_1_0_14.zip",
            "/grainfield/Grainfield_2_1_0_14.meta4"},
        {kUpdateId, ProductDownload::Update, "Grainfield Update", "2.1.1", "grainfield/Grainfield_2_1_1_Update.exe",
            "/grainfield/Grainfield_2_1_1_Update.meta4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        const auto record = downloads.download(row.id);
        EXPECT_EQ(record->upid.toString(), kFullProductUpid);
        EXPECT_EQ(record->type, row.type);
        EXPECT_EQ(record->displayName, row.title);
        EXPECT_EQ(record->version, zel::commons::VersionNumber::fromString(row.version));
        EXPECT_EQ(record->installerSize, servedSize(*service, row.file));
        std::string url;
        ASSERT_EQ(client.app().easyPal().getMetalinkUrl(row.id, url), ZEL::PA::ERROR_NO_ERROR);
        // The service's path, which the download asks the service for.
        EXPECT_EQ(url, row.metalink);
    }
}

TEST_F(CatalogueEndToEnd, AnInstalledFullProductIsListedInstalledWithItsUpdate)
{
    installFullProduct(*service);
    HeadlessClient client(*service);
    ASSERT_TRUE(client.signIn());
    const auto installed = client.waitForRow(client.app().installedProductsModel(), kFullProduct,
        DownloadListModel::UnknownStatus);
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->installedVersion, "2.1.0");
    const auto update = client.waitForRow(client.app().updatesModel(), kFullProduct, DownloadListModel::UnknownStatus);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->status, DownloadListModel::UnknownStatus);
    EXPECT_EQ(update->downloadId, kUpdateId);
    EXPECT_EQ(update->version, "2.1.1");
    EXPECT_FALSE(HeadlessClient::row(client.app().fullProductsModel(), kFullProduct)) << "installed: no longer offered";
}
