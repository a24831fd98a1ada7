// Writes the development service's sample downloads from the stand-in setup program, so that a
// deployment from the service really installs something the engine's scan can then find:
//   make_samples FOLDER
// FOLDER/grainfield/Grainfield_2_1_0_14.zip     the full product: Setup.exe and its behaviour
// FOLDER/lowtide/Lowtide_Player_1_3_0.iso       the player on an install medium
// FOLDER/grainfield/Grainfield_2_1_1_Update.exe the update: a bare setup program, behaviour appended
// FOLDER/ProductHints.xml                       the product-info records of both products, checksummed,
//                                               so that the engine's scan knows what they installed
#include <Fixtures.h>
#include <gp/Digest.h>
#include <testsupport/TempDir.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <string>

namespace {

using zel::installer::fixtures::ArchiveEntry;

// The product's folder value and version, as the scan reads them from the machine hive.
nlohmann::json registryOf(const std::string& product, const std::string& version)
{
    const std::string key = "Software\\Velmora\\" + product;
    return nlohmann::json::array({{{"key", key}, {"name", "InstallDir"}, {"string", "[TARGETDIR]"}},
        {{"key", key}, {"name", "Version"}, {"string", version}}});
}

nlohmann::json productBehaviour(const std::string& product, const std::string& version)
{
    // The log goes to one known place: a setup run from a ZIP or an install medium has no folder
    // of its own that outlives it.
    return {{"log", "C:\\standin.log"},
        {"folders", {"Presets"}},
        {"files", {{{"path", product + ".exe"}, {"version", version}}}},
        {"registry", registryOf(product, version)}};
}

// One application record: the scan finds it under its registry key and reads the version of its
// program file. The checksum is the engine's: record version, UPID, product numbers, registry key
// and its entries (each with its platform, 0 for all), then the format's constant.
std::string applicationRecord(const std::string& upid, const std::string& name, const std::string& productNumber)
{
    const std::string version = "1";
    const std::string checksum = ZEL::GP::digestHexOfText(
        version + upid + productNumber + name + name + "0" + ORVANE_PRODUCT_INFO_CHECKSUM_CONSTANT, ZEL::GP::DigestRipemd160);
    return "<Product version=\"" + version + "\" hash=\"" + checksum + "\"><UPID>" + upid + "</UPID><Name>" + name + "</Name><Type>App</Type><Company>Velmora</Company><Vendor>Velmora</Vendor><SNPID>" + productNumber + "</SNPID><RegKey>" + name + "</RegKey><BinName>" + name + "</BinName></Product>";
}

std::string productHints()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProductHints spec=\"1.0.16\">" + applicationRecord("5a0f6c2e-1b3d-4e8f-9a7c-0d2e4f6a8b10", "Grainfield", "4a1") + applicationRecord("7c1e2d3f-4a5b-4c6d-8e7f-901a2b3c4d5e", "Lowtide Player", "4a2") + "</ProductHints>\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_samples FOLDER\n";
        return 2;
    }
    namespace fx = zel::installer::fixtures;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder / "grainfield");
    std::filesystem::create_directories(folder / "lowtide");

    const std::string setup = fx::standinBytes();
    if (setup.empty()) {
        std::cerr << "make_samples: the stand-in setup program cannot be read\n";
        return 1;
    }
    const bool zip = fx::writeZip((folder / "grainfield/Grainfield_2_1_0_14.zip").string(),
        {ArchiveEntry("Setup.exe", setup),
            ArchiveEntry("standin.json", productBehaviour("Grainfield", "2.1.0.14").dump())});
    const bool iso = fx::writeIso((folder / "lowtide/Lowtide_Player_1_3_0.iso").string(),
        {ArchiveEntry("Setup.exe", setup),
            ArchiveEntry("standin.json", productBehaviour("Lowtide Player", "1.3.0").dump())});
    // The update writes over the installed product, wherever its folder value says it is.
    nlohmann::json update = productBehaviour("Grainfield", "2.1.1.0");
    update["installRoot"] = {{"key", "Software\\Velmora\\Grainfield"}, {"value", "InstallDir"}};
    update["registry"] = nlohmann::json::array({registryOf("Grainfield", "2.1.1.0")[1]});
    const bool bare = fx::writeDownloaded((folder / "grainfield/Grainfield_2_1_1_Update.exe").string(),
        fx::standinWithBehaviour(update.dump()));
    const bool hints = zel::test::writeFile((folder / "ProductHints.xml").string(), productHints());
    if (!zip || !iso || !bare || !hints) {
        std::cerr << "make_samples: cannot write the samples below " << folder << "\n";
        return 1;
    }
    return 0;
}
