/*
 * Collects facts about the machine and the operating system in one record shared by the whole
 * program. The power, processor and memory queries set their known flag before asking, so each
 * asks the system once, even if the answer fails. facts() only hands out the record, so the
 * matching query has to run before its fields mean anything.
 */
#include "gp/SystemInfo.h"

#include "common/LibraryParts.h"
#include "gp/Text.h"

#include <oslayer/SystemFacts.h>

#include <bitset>
#include <cstring>

namespace ZEL::GP {

namespace {

zel::commons::VersionNumber version3(std::uint32_t major, std::uint32_t minor, std::uint32_t micro)
{
    zel::commons::VersionNumber version;
    version.major = major;
    version.minor = minor;
    version.micro = micro;
    version.hasBuild = false;
    return version;
}

// The largest number for which the test holds, searched within 16 bits: doubling to find an upper
// bound, then halving the gap.
template <typename Test>
std::uint32_t searchNumber(Test holdsFor)
{
    if (!holdsFor(1))
        return 0;
    // The test must hold up to some number and fail from there on. From here low is zero or known
    // to hold, and the doubling looks for a high that fails. If 10 is the answer, high runs 1, 2,
    // 4, 8, 16; the halving then tries 8, 12, 10 and 11 and ends with low 10 and high 11.
    std::uint32_t low = 0;
    std::uint32_t high = 1;
    while (high < 0x10000 && holdsFor(high))
        high *= 2;
    while (low + 1 != high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (holdsFor(middle))
            low = middle;
        else
            high = middle;
    }
    return low;
}

std::string processorBrand()
{
    // The name is spread over CPUID functions 0x80000002 to 0x80000004, so the highest supported
    // extended function must be at least the last of these.
    if (zel::os::cpuid(0x80000000).eax <= 0x80000003)
        return {};
    char bytes[48];
    for (std::uint32_t i = 0; i < 3; ++i) {
        const zel::os::CpuidRegisters r = zel::os::cpuid(0x80000002 + i);
        const std::uint32_t words[4] = {r.eax, r.ebx, r.ecx, r.edx};
        // Each call delivers 16 characters in the order eax, ebx, ecx, edx, which fills the 48
        // bytes in three rounds.
        std::memcpy(bytes + 16 * i, words, 16);
    }
    // The explicit size is needed because a name that fills all 48 bytes has no terminating zero.
    // A shorter one is cut at its first zero below.
    std::string name(bytes, sizeof bytes);
    trimWhitespace(name, true, true, true, true);
    return name.substr(0, name.find('\0'));
}

// The record is created on first use, so code that runs during static initialization can already
// reach it.
SystemInfo::Facts& store()
{
    static SystemInfo::Facts facts;
    return facts;
}

} // namespace

const SystemInfo::Facts& SystemInfo::facts()
{
    return store();
}

// The three searches depend on their order: the minor number is tested under the major number just
// found, and the service pack under both. For 6.1 with service pack 1 they yield 6, then 1, then
// 1.
void getOsVersion()
{
    using zel::os::windowsVersionAtLeast;
    const std::uint32_t major = searchNumber([](std::uint32_t n) { return windowsVersionAtLeast(n, 0, 0); });
    const std::uint32_t minor =
        searchNumber([major](std::uint32_t n) { return windowsVersionAtLeast(major, n, 0); });
    const std::uint32_t servicePack =
        searchNumber([major, minor](std::uint32_t n) { return windowsVersionAtLeast(major, minor, n); });
    SystemInfo::Facts& facts = store();
    facts.osVersion = version3(major, minor, servicePack);
    facts.osVersionKnown = true;
    facts.architecture = SystemInfo::X64; // this is a 64-bit program
}

void SystemInfo::powerInfo()
{
    Facts& facts = store();
    if (facts.powerInfoKnown)
        return;
    facts.powerInfoKnown = true;
    zel::os::PowerCapabilities caps;
    // On failure the form factor keeps the value it had.
    if (!zel::os::powerCapabilities(caps))
        return;
    // A UPS alone does not make a portable; the value Mobile is never produced.
    facts.formFactor = (caps.lidPresent || caps.systemBatteriesPresent) ? Laptop : Desktop;
}

void SystemInfo::processorInfo()
{
    Facts& facts = store();
    if (facts.processorInfoKnown)
        return;
    facts.processorInfoKnown = true;
    // The loop only adds to these counters, so they must start at zero; they stay zero if the
    // query fails.
    facts.processorPackages = facts.processorCores = facts.logicalProcessors = 0;
    std::vector<zel::os::ProcessorEntry> entries;
    if (zel::os::logicalProcessorInformation(entries)) {
        for (const zel::os::ProcessorEntry& entry : entries) {
            if (entry.relation == zel::os::ProcessorRelation::ProcessorCore) {
                ++facts.processorCores;
                // The mask has one bit for each logical processor of the core, so a core with mask
                // 0b11 adds two.
                facts.logicalProcessors += std::uint32_t(std::bitset<64>(entry.processorMask).count());
            } else if (entry.relation == zel::os::ProcessorRelation::ProcessorPackage) {
                ++facts.processorPackages;
            }
        }
    }
    facts.processorName = processorBrand();
    std::uint32_t mhz = 0;
    // Zero stands for an unknown clock rate.
    facts.maxClockMHz = zel::os::processorMaxMhz(mhz) ? mhz : 0;
}

void SystemInfo::installedMemory()
{
    Facts& facts = store();
    if (facts.installedMemoryKnown)
        return;
    facts.installedMemoryKnown = true;
    std::uint64_t kib = 0;
    // The system reports KiB and the record holds bytes: 16777216 KiB become 17179869184 bytes.
    facts.installedMemory = zel::os::installedMemoryKiB(kib) ? kib * 1024 : 0;
}

void SystemInfo::graphicsAdapters()
{
    Facts& facts = store();
    for (const zel::os::GraphicsAdapter& adapter : zel::os::graphicsAdapters()) {
        // The two lists run in parallel: the same index in both belongs to the same adapter, so
        // they must grow together.
        facts.graphicsAdapterNames.push_back(adapter.description);
        facts.graphicsAdapterMemory.push_back(adapter.dedicatedVideoMemory);
    }
}

void SystemInfo::openGlVersion()
{
    Facts& facts = store();
    facts.openGlVersion = version3(2, 0, 0);
    facts.openGlVersionKnown = true;
}

const std::string& SystemInfo::formFactorName(std::uint32_t formFactor)
{
    // The order must match the numeric values of the form factor constants, because the value is
    // used as the index. Values above Mobile give "unknown".
    static const std::string names[] = {"unknown", "Desktop", "Laptop", "Mobile"};
    return formFactor <= Mobile ? names[formFactor] : names[0];
}

const std::string& SystemInfo::cpuArchitectureName(std::uint32_t architecture)
{
    static const std::string names[] = {"unknown", "ia32", "x64", "armv7", "armv8"};
    return architecture <= Armv8 ? names[architecture] : names[0];
}

namespace detail {

// Keeps a separate copy of the version for startup. If the searches found nothing and all three
// numbers are zero, the version the system reports is used instead; its third number is then a
// build number, not a service pack.
void detectOperatingSystemAtStart()
{
    SystemInfo::Facts& facts = store();
    if (!facts.osVersionKnown)
        getOsVersion();
    const zel::commons::VersionNumber& v = facts.osVersion;
    if (v.major != 0 || v.minor != 0 || v.micro != 0) {
        facts.startupOsVersion = {v.major, v.minor, v.micro};
    } else {
        const zel::os::WindowsVersion reported = zel::os::windowsVersion();
        facts.startupOsVersion = {reported.major, reported.minor, reported.build};
    }
}

} // namespace detail

} // namespace ZEL::GP
