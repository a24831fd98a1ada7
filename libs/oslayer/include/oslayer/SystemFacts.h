#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zel::os {

// The Windows version the layer reports. It is a setting of the machine: the file
// <system root>/windows-version holds "major.minor.build", optionally followed by " SP<n>" for a
// service pack ("6.1.7601 SP1"). Without the file (or when it cannot be read) the version is
// 10.0.19045 without a service pack. Read each time it is asked, like the system root itself.
struct WindowsVersion {
    std::uint32_t major = 10;
    std::uint32_t minor = 0;
    std::uint32_t build = 19045;
    std::uint32_t servicePackMajor = 0;
};

// GetVersionExW on Windows NT: the configured version.
WindowsVersion windowsVersion();
// Parses the setting's text; text that does not start with "major.minor" gives the default.
WindowsVersion parseWindowsVersion(const std::string& text);

// VerifyVersionInfoW with VER_GREATER_EQUAL on the major, minor and service-pack major numbers:
// whether the configured version is at least the given one.
bool windowsVersionAtLeast(std::uint32_t major, std::uint32_t minor, std::uint32_t servicePackMajor);

// GetLogicalProcessorInformation, from /proc/cpuinfo: one core entry per (package, core) with the
// mask of its logical processors, one package entry per physical package. Masks number the logical
// processors of the system from bit 0 (processors beyond 63 wrap, as a processor group would).
enum class ProcessorRelation {
    ProcessorCore = 0,
    NumaNode = 1,
    Cache = 2,
    ProcessorPackage = 3
};
struct ProcessorEntry {
    ProcessorRelation relation = ProcessorRelation::ProcessorCore;
    std::uint64_t processorMask = 0;
};
// False when the information cannot be read.
bool logicalProcessorInformation(std::vector<ProcessorEntry>& entries);
// The same from the text of a cpuinfo file (a processor without "physical id" is in package 0; one
// without "core id" is a core of its own).
std::vector<ProcessorEntry> processorEntriesFromCpuInfo(const std::string& text);

// CPUID of one leaf: EAX, EBX, ECX, EDX (all 0 on a processor without CPUID).
struct CpuidRegisters {
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};
CpuidRegisters cpuid(std::uint32_t leaf);

// CallNtPowerInformation(ProcessorInformation): the maximum clock of the first processor in MHz,
// from cpufreq's cpuinfo_max_freq, else from "cpu MHz" of /proc/cpuinfo. False when neither is known.
bool processorMaxMhz(std::uint32_t& mhz);

// GetPhysicallyInstalledSystemMemory: kibibytes, from MemTotal of /proc/meminfo.
bool installedMemoryKiB(std::uint64_t& kib);
// The same from the text of a meminfo file.
bool installedMemoryKiBFromMemInfo(const std::string& text, std::uint64_t& kib);

// GetPwrCapabilities: the fields this system reads. From the power-supply class folder (a battery
// whose scope is not "Device" is a system battery; a supply of type "UPS" is a UPS) and the ACPI lid
// buttons (/proc/acpi/button/lid). The folders are parameters so that other machines can be read.
// False when the power-supply folder is missing (nothing can be told).
struct PowerCapabilities {
    bool lidPresent = false;
    bool systemBatteriesPresent = false;
    bool upsPresent = false;
};
bool powerCapabilities(PowerCapabilities& capabilities,
    const std::string& powerSupplyFolder = "/sys/class/power_supply",
    const std::string& lidFolder = "/proc/acpi/button/lid");

// The graphics adapters as DXGI's EnumAdapters lists them: every DRM card of the folder in the order
// of its number ("<driver> <vendor>:<device>", dedicated memory from mem_info_vram_total when the
// driver tells it, else 0), then the software renderer that every system has.
struct GraphicsAdapter {
    std::string description; // UTF-8
    std::uint64_t dedicatedVideoMemory = 0;
};
std::vector<GraphicsAdapter> graphicsAdapters(const std::string& drmFolder = "/sys/class/drm");

} // namespace zel::os
