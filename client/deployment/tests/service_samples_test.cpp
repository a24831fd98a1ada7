// The development service's sample downloads through the real installer library: each must install
// where the engine's scan looks (the product's folder value, its version, its program file), and
// the engine's scan, given the service's product hints, must list what they installed.
#include "Fixtures.h"

#include "EasyPAL.h"
#include "PALInstalledProductsScan.h"
#include "PALLoggerQT.h"
#include "TheRealPAL.h"
#include "startup/ClientFolders.h"
#include "startup/ProcessStart.h"
#include "startup/TypeRegistrations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <devservice/DevService.h>
#include <installer/Installer.h>
#include <oslayer/HostPath.h>
#include <oslayer/Registry.h>
#include <testsupport/TempDir.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

using namespace zel::installer;
using namespace zel::installer::fixtures;

namespace {

std::string machineValue(const std::string& key, const std::string& name)
{
    zel::os::RegValue value;
    const zel::os::RegKeyPath path{zel::os::Hive::LocalMachine, zel::os::RegistryView::View64, key};
    if (zel::os::regQueryValue(path, name, value) != zel::os::RegError::Success)
        return "(none)";
    return zel::os::regStringFromBytes(value.data);
}

// The real library's installer of one of the service's samples, copied to where downloads go.
std::unique_ptr<Installer> sampleInstaller(const zel::devservice::DevService& service, const std::string& served,
    const std::string& product, const std::wstring& target)
{
    const std::string name = std::filesystem::path(served).filename().string();
    if (!writeDownloaded(hostC("dl/" + name), zel::test::readFile(service.filesFolder() + "/" + served)))
        return nullptr;
    InstallerConfiguration c;
    c.silent = true;
    c.installerPath = windowsC("dl/" + name);
    c.targetDirectory = target;
    c.contentDirectory = L"C:\\Content";
    c.tempDirectory = windowsC("tmp");
    c.productName = product;
    hostC("tmp/x");
    return Installer::create(c);
}

int installSample(const zel::devservice::DevService& service, const std::string& served, const std::string& product,
    const std::wstring& target)
{
    auto installer = sampleInstaller(service, served, product, target);
    return installer ? installer->install().succeeded : -1;
}

} // namespace

TEST(ServiceSamples, InstallWhereTheScanLooks)
{
    zel::devservice::DevService::Options options;
    options.dataFile = ORVANE_DEVSERVICE_DEFAULT_DATA;
    zel::devservice::DevService service(options);
    service.start();

    const struct {
        const char* served;
        ArtifactKind kind;
        const char* product;
        const wchar_t* target;
        const char* version; // the machine value afterwards
    } rows[] = {
        {"grainfield/Grainfield_2_1_0_14.zip", ArtifactKind::Zip, "Grainfield", L"C:\\Apps\\Grainfield", "2.1.0.14"},
        // The update goes where the product's folder value says, not to its own target.
        {"grainfield/Grainfield_2_1_1_Update.exe", ArtifactKind::File, "Grainfield", L"C:\\Elsewhere", "2.1.1.0"},
        {"lowtide/Lowtide_Player_1_3_0.iso", ArtifactKind::Iso, "Lowtide Player", L"C:\\Apps\\Lowtide Player", "1.3.0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.served);
        auto installer = sampleInstaller(service, row.served, row.product, row.target);
        ASSERT_TRUE(installer);
        EXPECT_EQ(installer->configuration().artifactKind, row.kind);
        EXPECT_EQ(installer->install().succeeded, 1);

        const std::string key = std::string("Software\\Velmora\\") + row.product;
        EXPECT_EQ(machineValue(key, "Version"), row.version);
        const std::string folder = machineValue(key, "InstallDir");
        // TARGETDIR as the setup program got it, with its closing backslash.
        const std::string expectedFolder =
            std::string(row.product) == "Grainfield" ? "C:\\Apps\\Grainfield\\" : "C:\\Apps\\Lowtide Player\\";
        ASSERT_EQ(folder, expectedFolder);
        const auto program = zel::os::toHostPath(folder + row.product + ".exe");
        ASSERT_TRUE(program);
        EXPECT_TRUE(std::filesystem::is_regular_file(*program));
        EXPECT_TRUE(std::filesystem::is_directory(*zel::os::toHostPath(folder + "Presets")));
    }
    EXPECT_FALSE(std::filesystem::exists(*zel::os::toHostPath("C:\\Elsewhere")));
    // Every run recorded itself, silently.
    const auto lines = logLines(hostC("standin.log"));
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        const std::vector<std::string> argv = nlohmann::json::parse(line)["argv"];
        EXPECT_NE(std::find(argv.begin(), argv.end(), "/s"), argv.end()) << line;
    }
}

// The records the service hands out as its product hints are what the engine needs to find the
// samples' products: a record without its checksum, or with another registry key or program name,
// would leave them unlisted.
TEST(ServiceSamples, TheEngineScanListsWhatTheyInstalledWithTheirVersions)
{
    int argc = 1;
    char name[] = "samples";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    zel::cloud::client::registerMetaTypes();
    zel::cloud::client::initializePlatformLibrary();
    {
        zel::devservice::DevService::Options options;
        options.dataFile = ORVANE_DEVSERVICE_DEFAULT_DATA;
        zel::devservice::DevService service(options);
        service.start();
        // Where the client's product-info download puts the file.
        const QString folder = zel::cloud::client::userDataDirectory();
        ASSERT_FALSE(folder.isEmpty());
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(service.productHintsFile()), folder + "ProductHints.xml"));

        zel::cloud::client::TheRealPAL pal;
        zel::cloud::client::PALLoggerQT logger;
        zel::cloud::client::EasyPAL easyPal(pal, logger);
        zel::cloud::client::PALInstalledProductsScan scan(pal, easyPal);
        // The demo account owns both.
        const auto grainfield = zel::commons::UPID::fromString("5a0f6c2e-1b3d-4e8f-9a7c-0d2e4f6a8b10");
        const auto player = zel::commons::UPID::fromString("7c1e2d3f-4a5b-4c6d-8e7f-901a2b3c4d5e");
        scan.setKnownProducts([&] { return std::vector<zel::commons::UPID>{grainfield, player}; });
        using Scan = zel::cloud::client::InstalledProductsScan;
        const auto versions = [&] {
            QSignalSpy finished(&scan, &Scan::finished);
            scan.refresh();
            std::map<std::string, std::string> found;
            if (!finished.wait(60000) || finished.first().first().value<Scan::Status>() != Scan::Success)
                return found;
            for (const auto& product : scan.installedProducts())
                found[product.name.toStdString()] = product.version.toString(4);
            return found;
        };
        EXPECT_TRUE(versions().empty());

        ASSERT_EQ(installSample(service, "grainfield/Grainfield_2_1_0_14.zip", "Grainfield", L"C:\\Apps\\Grainfield"), 1);
        ASSERT_EQ(installSample(service, "lowtide/Lowtide_Player_1_3_0.iso", "Lowtide Player", L"C:\\Apps\\Lowtide Player"), 1);
        const std::map<std::string, std::string> installed{{"Grainfield", "2.1.0.14"}, {"Lowtide Player", "1.3.0.0"}};
        EXPECT_EQ(versions(), installed);
        for (const auto& product : scan.installedProducts())
            if (product.upid == grainfield) {
                EXPECT_EQ(product.installDir.toStdString(), "C:\\Apps\\Grainfield\\");
            }

        ASSERT_EQ(installSample(service, "grainfield/Grainfield_2_1_1_Update.exe", "Grainfield", L"C:\\Elsewhere"), 1);
        const std::map<std::string, std::string> updated{{"Grainfield", "2.1.1.0"}, {"Lowtide Player", "1.3.0.0"}};
        EXPECT_EQ(versions(), updated);
    }
    zel::cloud::client::shutDownPlatformLibrary();
}
