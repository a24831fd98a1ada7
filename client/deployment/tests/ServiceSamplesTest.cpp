// The development service's sample downloads through the real installer library: each must install
// where the engine's scan looks (the product's folder value, its version, its program file).
#include "Fixtures.h"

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

// Reads from the 64-bit view of the machine hive. A failed read gives "(none)" instead of an
// error, so a missing value shows up as a readable mismatch in the comparisons below.
std::string machineValue(const std::string& key, const std::string& name)
{
    zel::os::RegValue value;
    const zel::os::RegKeyPath path{zel::os::Hive::LocalMachine, zel::os::RegistryView::View64, key};
    if (zel::os::regQueryValue(path, name, value) != zel::os::RegError::Success)
        return "(none)";
    return zel::os::regStringFromBytes(value.data);
}

} // namespace

TEST(ServiceSamples, InstallWhereTheScanLooks)
{
    zel::devservice::DevService::Options options;
    options.dataFile = ORVANE_DEVSERVICE_DEFAULT_DATA;
    zel::devservice::DevService service(options);
    service.start();

    // The order matters: the second row updates the product that the first row installed and finds
    // its folder through the value left behind. Run alone, it would have no such value to follow.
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
        const std::string name = std::filesystem::path(row.served).filename().string();
        // The sample is copied from the service's folder on disk, not fetched over the network.
        // Without the file the rest of the row has no meaning, hence the assertion.
        ASSERT_TRUE(writeDownloaded(hostC("dl/" + name), zel::test::readFile(service.filesFolder() + "/" + row.served)));
        InstallerConfiguration c;
        c.silent = true;
        c.installerPath = windowsC("dl/" + name);
        c.targetDirectory = row.target;
        c.contentDirectory = L"C:\\Content";
        c.tempDirectory = windowsC("tmp");
        c.productName = row.product;
        hostC("tmp/x");
        auto installer = Installer::create(c);
        // The configuration passed in names no kind, so this checks what create() worked out for
        // the archive, the plain program and the disc image.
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
        // The host path is optional and is dereferenced next.
        ASSERT_TRUE(program);
        EXPECT_TRUE(std::filesystem::is_regular_file(*program));
        EXPECT_TRUE(std::filesystem::is_directory(*zel::os::toHostPath(folder + "Presets")));
    }
    // Checked after the loop, when the update has had its chance to create the target it was
    // given.
    EXPECT_FALSE(std::filesystem::exists(*zel::os::toHostPath("C:\\Elsewhere")));
    // Every run recorded itself, silently.
    const auto lines = logLines(hostC("standin.log"));
    // Three rows, three setup runs. A missing line would mean that a setup program was never
    // started, an extra one that it ran twice.
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        // A log line is a JSON object whose argv array holds the arguments. The "/s" looked for
        // below comes from the silent flag in the configuration.
        const std::vector<std::string> argv = nlohmann::json::parse(line)["argv"];
        EXPECT_NE(std::find(argv.begin(), argv.end(), "/s"), argv.end()) << line;
    }
}
