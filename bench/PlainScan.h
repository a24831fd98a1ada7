#pragma once

// The plain work beneath one product's installation scan, for the benchmarks' floors: open the
// record's keys in the three places, read the values a scan reads through the layer's registry,
// and read the versions of the binaries the generated machine installed through the layer's
// version reader.
#include "productdb/records/ProductInfo.h"

#include <gp/RegistryKey.h>
#include <oslayer/FileVersion.h>

#include <benchmark/benchmark.h>

#include <string>

namespace plain {

// Whether any key of the record opened. `index` is the record's place in the generated catalogue,
// which names its binaries; `common` the common program files folder.
inline bool scanInstallation(const ZEL::PX3::ProductInfo& record, std::size_t index, const std::string& common)
{
    static const char* const names[] = {"InstallDir", "InstallVSTDir", "InstallVST64Dir", "InstallRTASDir",
        "InstallDXiDir", "ContentDir", "SystemContentDir", "ContentVersion"};
    ZEL::GP::RegistryKey keys[3];
    ZEL::GP::openMakerRegistryKey(keys[0], record.RegKey.resolvedValue, 17);
    ZEL::GP::openMakerRegistryKey(keys[1], record.RegKey.resolvedValue, 81);
    if (record.ScanMode == 1)
        ZEL::GP::openMakerRegistryKey(keys[2], record.RegKey.resolvedValue, 9);
    bool opened = false;
    std::string value, folderVST, folderVST64, folder;
    for (auto& key : keys) {
        if (!key.isOpen())
            continue;
        opened = true;
        for (const char* name : names) {
            value.clear();
            if (key.readString(name, value)) {
                if (std::string(name) == "InstallVSTDir")
                    folderVST = value;
                else if (std::string(name) == "InstallVST64Dir")
                    folderVST64 = value;
                else if (std::string(name) == "InstallDir")
                    folder = value;
            }
        }
    }
    if (!opened)
        return false;
    const std::string base = "gen" + std::to_string(index);
    if (record.Type == 8) {
        benchmark::DoNotOptimize(zel::os::fileVersion(folderVST + "\\" + base + ".dll"));
        benchmark::DoNotOptimize(zel::os::fileVersion(folderVST64 + "\\" + base + "_x64.dll"));
        benchmark::DoNotOptimize(
            zel::os::fileVersion(common + "Avid\\Audio\\Plug-Ins\\" + base + "_aax.aaxplugin\\Contents\\x64\\" + base + "_aax.aaxplugin"));
    } else if (record.Type == 1) {
        benchmark::DoNotOptimize(zel::os::fileVersion(folder + "\\app" + std::to_string(index) + ".exe"));
    }
    return true;
}

} // namespace plain
