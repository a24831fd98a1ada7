#pragma once

#include <commons/VersionNumber.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::GP {

// Finds the Windows version by asking the system, number by number, whether it is at least a given
// version; stores it as SystemInfo's osVersion (major.minor.servicePack) and sets the architecture
// to x64. Runs the search again on every call; callers run it while osVersion is not known.
void getOsVersion();

// The process-wide facts about the machine. Each is found once, on first request or at library start,
// and kept for the rest of the run. The queries take no lock: library start runs on the main thread
// before others start, and the other queries have one user at a time. No query fails outward; what a
// failing system call would have told stays 0, empty or null.
class SystemInfo {
public:
    enum Architecture : std::uint32_t {
        Ia32 = 1,
        X64 = 2,
        Armv7 = 3,
        Armv8 = 4
    };
    enum FormFactor : std::uint32_t {
        Desktop = 1,
        Laptop = 2,
        Mobile = 3
    };

    struct Facts {
        zel::commons::VersionNumber osVersion; // major, minor, service-pack major; no fourth number
        bool osVersionKnown = false;
        std::array<std::uint32_t, 3> startupOsVersion{}; // the copy library start records
        std::uint32_t architecture = 0;
        std::uint32_t formFactor = 0;
        bool powerInfoKnown = false;
        std::uint32_t processorPackages = 0;
        std::uint32_t processorCores = 0;
        std::uint32_t logicalProcessors = 0;
        std::string processorName;
        std::uint32_t maxClockMHz = 0;
        bool processorInfoKnown = false;
        std::uint64_t installedMemory = 0; // bytes
        bool installedMemoryKnown = false;
        std::vector<std::string> graphicsAdapterNames; // UTF-8
        std::vector<std::uint64_t> graphicsAdapterMemory; // bytes, one per name
        zel::commons::VersionNumber openGlVersion;
        bool openGlVersionKnown = false;
    };

    static const Facts& facts();

    // Each of these runs once; its flag in Facts is set when it starts.
    static void powerInfo();
    static void processorInfo();
    static void installedMemory();
    // Appends the adapters to the two lists; callers run it while the name list is empty.
    static void graphicsAdapters();
    // The fixed value 2.0.0; no query is made.
    static void openGlVersion();

    // "Desktop", "Laptop", "Mobile", else "unknown".
    static const std::string& formFactorName(std::uint32_t formFactor);
    // "ia32", "x64", "armv7", "armv8", else "unknown".
    static const std::string& cpuArchitectureName(std::uint32_t architecture);
};

} // namespace ZEL::GP
