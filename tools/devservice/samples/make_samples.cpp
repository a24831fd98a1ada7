// Writes the development service's sample downloads from the stand-in setup program, so that a
// deployment from the service really installs something the engine's scan can then find:
//   make_samples FOLDER
// FOLDER/grainfield/Grainfield_2_1_0_14.zip     the full product: Setup.exe and its behaviour
// FOLDER/lowtide/Lowtide_Player_1_3_0.iso       the player on an install medium
// FOLDER/grainfield/Grainfield_2_1_1_Update.exe the update: a bare setup program, behaviour appended
#include <Fixtures.h>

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
    if (!zip || !iso || !bare) {
        std::cerr << "make_samples: cannot write the samples below " << folder << "\n";
        return 1;
    }
    return 0;
}
