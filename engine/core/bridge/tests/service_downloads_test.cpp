// The development service's download metadata, fetched as JSON by the service client, read by the
// engine through the bridge: the engine's JSON dialect takes what the service writes.
// gtest first: cpprest's U() macro would break gtest's templates.
#include <gtest/gtest.h>

#include "EngineFixture.h"

#include "EasyPAL.h"
#include "TheRealPAL.h"

#include "devservice/DevService.h"

#include <filesystem>
#include "sdk/Client.h"

#include <productdb/updates/UpdateDB.h>

#include <map>
#include <memory>

using namespace zel::cloud::client;
using zel::commons::DownloadID;
using zel::commons::UPID;
using ZEL::PA::ERROR_NO_ERROR;
namespace sdk = zel::cloud::sdk;

namespace {

struct Lines : PALLogger {
    void debug(const std::string&) override {}
    void info(const std::string&) override {}
    void warning(const std::string& line) override { warnings.push_back(line); }
    std::vector<std::string> warnings;
};

struct Expected {
    std::string title, date, version;
    std::vector<std::string> files;
    std::string metalink;
    std::uint64_t size;
};

} // namespace

using ServiceDownloads = engine_test::EngineTest;

TEST_F(ServiceDownloads, TheServiceCatalogueReadsThroughTheEngine)
{
    zel::devservice::DevService service({ORVANE_DEVSERVICE_DEFAULT_DATA, 0, {}, {}, {}});
    service.start();
    sdk::ConnectionSettings settings;
    settings.scheme = "http";
    settings.host = "127.0.0.1";
    settings.port = service.port();
    sdk::Client client("orvane-dev-application-token", settings);
    sdk::Session session = client.logIn({"demo@velmora.example", "demo-password"})->result();

    ASSERT_EQ(ZEL::PA::initializeCommunicator(), ERROR_NO_ERROR);
    TheRealPAL pal;
    Lines lines;
    EasyPAL easy(pal, lines);
    using Type = sdk::ProductDownloadMetadataRequest::Type;
    const std::pair<Type, const char*> requests[] = {
        {Type::FullProducts, "5a0f6c2e-1b3d-4e8f-9a7c-0d2e4f6a8b10"},
        {Type::Updates, "5a0f6c2e-1b3d-4e8f-9a7c-0d2e4f6a8b10"},
        {Type::Players, "7c1e2d3f-4a5b-4c6d-8e7f-901a2b3c4d5e"},
    };
    for (const auto& [type, upid] : requests) {
        const std::string json = client.productDownloadMetadataAsJson({type, UPID::fromString(upid)}, session)->result();
        EXPECT_EQ(easy.parseAndAddDownloadMetadata(json), ERROR_NO_ERROR) << json;
    }
    EXPECT_TRUE(lines.warnings.empty());

    // The sizes are those of the served samples, which the build makes.
    const auto served = [&service](const std::string& file) {
        return static_cast<std::uint64_t>(std::filesystem::file_size(service.filesFolder() + "/" + file));
    };
    const std::map<std::string, Expected> catalogue = {
        {"a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d",
            {"Grainfield", "2019-03-01", "2.1.0.14", {"Grainfield_2_1_0_14.zip"},
                "/grainfield/Grainfield_2_1_0_14.meta4", served("grainfield/Grainfield_2_1_0_14.zip")}},
        {"b2c3d4e5-f6a7-4b8c-9d0e-1f2a3b4c5d6e",
            {"Grainfield Update", "2019-04-15", "2.1.1.0", {"Grainfield_2_1_1_Update.exe"},
                "/grainfield/Grainfield_2_1_1_Update.meta4", served("grainfield/Grainfield_2_1_1_Update.exe")}},
        {"c3d4e5f6-a7b8-4c9d-8e1f-2a3b4c5d6e7f",
            {"Lowtide Player", "2018-11-20", "1.3.0.0", {"Lowtide_Player_1_3_0.iso"},
                "/lowtide/Lowtide_Player_1_3_0.meta4", served("lowtide/Lowtide_Player_1_3_0.iso")}},
    };
    // Every update was read.
    EXPECT_EQ(ZEL::PX3::Engine::instance().updateDB()->rawList.size(), catalogue.size());
    ZEL::PA::HUpdateInfoList listed;
    ASSERT_EQ(easy.getAvailableDownloads(0, listed), ERROR_NO_ERROR);
    std::vector<std::string> titles;
    for (const ZEL::PA::HUpdateInfo& handle : listed) {
        std::string title;
        EXPECT_EQ(handle.getTitle(title), ERROR_NO_ERROR);
        titles.push_back(title);
    }
    // Nothing is installed here: the update of Grainfield has nothing to update (and requires
    // Grainfield), while both products are offered to a fresh machine, in title order.
    EXPECT_EQ(titles, (std::vector<std::string>{"Grainfield", "Lowtide Player"}));

    // Whatever a list holds reads back as the catalogue wrote it; every catalogue update does too.
    ZEL::PA::HUpdateInfoList all = listed;
    for (const auto& [id, expected] : catalogue)
        all.push_back(ZEL::PA::HUpdateInfo::make(ZEL::PA::communicator(), DownloadID::fromString(id)));
    for (const ZEL::PA::HUpdateInfo& handle : all) {
        DownloadID id;
        ASSERT_EQ(handle.getId(id), ERROR_NO_ERROR);
        const auto found = catalogue.find(id.toString());
        ASSERT_NE(found, catalogue.end()) << id.toString();
        const Expected& expected = found->second;
        SCOPED_TRACE(expected.title);
        std::string title, date, url;
        zel::commons::VersionNumber version;
        std::vector<std::string> files;
        EXPECT_EQ(handle.getTitle(title), ERROR_NO_ERROR);
        EXPECT_EQ(handle.getDate(date), ERROR_NO_ERROR);
        EXPECT_EQ(handle.getVersion(version), ERROR_NO_ERROR);
        EXPECT_EQ(handle.getFiles(files), ERROR_NO_ERROR);
        EXPECT_EQ(title, expected.title);
        EXPECT_EQ(date, expected.date);
        EXPECT_EQ(version.toString(4), expected.version);
        EXPECT_EQ(files, expected.files);
        // The sizes are 64-bit numbers of the service's JSON.
        std::uint64_t size = 0;
        EXPECT_EQ(ZEL::PA::communicator()->updateGetSize(id, size), ERROR_NO_ERROR);
        EXPECT_EQ(size, expected.size);
        EXPECT_EQ(pal.getMetalinkUrl(id, url), ERROR_NO_ERROR);
        EXPECT_EQ(url, expected.metalink);
    }
    ZEL::PA::deinitializeCommunicator();
}
