// System facts: the configured Windows version, processors, memory, power and graphics adapters,
// read from /proc, /sys and the processor itself.
#include "oslayer/SystemFacts.h"

#include "oslayer/AsciiText.h"
#include "oslayer/SystemRoot.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace zel::os {

namespace {

// Gives an empty string both for a file that does not open and for an empty one; callers treat the
// two alike.
std::string readText(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads a decimal number at `pos`, moving past it; false when no digit is there.
bool readNumber(const std::string& text, std::size_t& pos, std::uint32_t& number)
{
    const std::size_t start = pos;
    std::uint64_t value = 0;
    // The bound is tested before each step, so value is at most 0xFFFFFFFF when multiplied and
    // cannot overflow 64 bits. A number that is too large leaves the loop above the bound and is
    // refused below.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && value <= 0xFFFFFFFFu)
        value = value * 10 + std::uint64_t(text[pos++] - '0');
    if (pos == start || value > 0xFFFFFFFFu)
        return false;
    number = std::uint32_t(value);
    return true;
}

} // namespace

// Reads "major.minor[.build]" with an optional "SP<n>" behind it: "6.1.7601 SP1" gives 6, 1, 7601
// and service pack 1. Malformed numbers give a default WindowsVersion as a whole, never a partly
// filled one.
WindowsVersion parseWindowsVersion(const std::string& text)
{
    const std::string t = asciiTrim(text, " \t\r\n");
    WindowsVersion version;
    std::size_t pos = 0;
    std::uint32_t major = 0, minor = 0, build = 0;
    if (!readNumber(t, pos, major) || pos >= t.size() || t[pos++] != '.' || !readNumber(t, pos, minor))
        return WindowsVersion{};
    // The build may be left out and is then 0, but a second dot must be followed by a number.
    if (pos < t.size() && t[pos] == '.') {
        ++pos;
        if (!readNumber(t, pos, build))
            return WindowsVersion{};
    }
    version.major = major;
    version.minor = minor;
    version.build = build;
    // Set explicitly, so that no default service pack remains when the text names none.
    version.servicePackMajor = 0;
    // The digits must follow "SP" directly; otherwise the service pack stays 0 and the rest of the
    // version still counts.
    const auto sp = t.find("SP", pos);
    if (sp != std::string::npos) {
        std::size_t spPos = sp + 2;
        std::uint32_t servicePack = 0;
        if (readNumber(t, spPos, servicePack))
            version.servicePackMajor = servicePack;
    }
    return version;
}

// The file is read anew on each call, so an edit shows at the next one. A missing or empty file
// gives the default version.
WindowsVersion windowsVersion()
{
    const std::string text = readText(systemRoot() + "/windows-version");
    return text.empty() ? WindowsVersion{} : parseWindowsVersion(text);
}

// Tuples compare from left to right: 6.1 without a service pack is at least 6.0 SP2, because the
// minor version decides first. The build takes no part.
bool windowsVersionAtLeast(std::uint32_t major, std::uint32_t minor, std::uint32_t servicePackMajor)
{
    const WindowsVersion v = windowsVersion();
    return std::make_tuple(v.major, v.minor, v.servicePackMajor)
        >= std::make_tuple(major, minor, servicePackMajor);
}

// Collects one record per logical processor, then groups the records into cores and packages. The
// result lists the cores first, ordered by package and core id, and then one entry per package.
std::vector<ProcessorEntry> processorEntriesFromCpuInfo(const std::string& text)
{
    struct Logical {
        long processor = -1;
        long package = -1;
        long core = -1;
    };
    std::vector<Logical> logicals;
    Logical current;
    // Stores the record only if a "processor" line began it. The reset makes a second call in a
    // row harmless, as happens when a blank line is followed by a new "processor" line.
    auto finish = [&] {
        if (current.processor >= 0)
            logicals.push_back(current);
        current = Logical{};
    };
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        if (asciiTrim(line, " \t\r\n").empty()) {
            finish();
            continue;
        }
        if (colon == std::string::npos)
            continue;
        const std::string key = asciiTrim(line.substr(0, colon), " \t\r\n");
        // Text that is no number gives 0 here, which does not matter because only the three
        // numeric keys below use it.
        const long value = std::strtol(line.c_str() + colon + 1, nullptr, 10);
        if (key == "processor") {
            finish();
            current.processor = value;
        } else if (key == "physical id") {
            current.package = value;
        } else if (key == "core id") {
            current.core = value;
        }
    }
    // The last block may end without a blank line.
    finish();

    // Keyed by (package, core); without a package id the processor is in package 0, without a core
    // id it is a core of its own.
    std::map<std::pair<long, long>, std::uint64_t> cores;
    std::set<long> packages;
    for (const Logical& l : logicals) {
        const long package = l.package >= 0 ? l.package : 0;
        const long core = l.core >= 0 ? l.core : l.processor;
        // Logical processors of one core share a mask: processors 0 and 4 on the same core give
        // 0x11. The remainder keeps the shift below 64, beyond which it would be undefined.
        cores[{package, core}] |= std::uint64_t(1) << (l.processor % 64);
        packages.insert(package);
    }
    std::vector<ProcessorEntry> entries;
    for (const auto& [key, mask] : cores)
        entries.push_back({ProcessorRelation::ProcessorCore, mask});
    for (std::size_t i = 0; i < packages.size(); ++i)
        entries.push_back({ProcessorRelation::ProcessorPackage, 0});
    return entries;
}

// Leaves entries as they were when it returns false.
bool logicalProcessorInformation(std::vector<ProcessorEntry>& entries)
{
    const std::string text = readText("/proc/cpuinfo");
    if (text.empty())
        return false;
    entries = processorEntriesFromCpuInfo(text);
    return true;
}

// On other processor families the registers keep their initial values.
CpuidRegisters cpuid(std::uint32_t leaf)
{
    CpuidRegisters r;
#if defined(__x86_64__) || defined(__i386__)
    __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
#else
    (void)leaf;
#endif
    return r;
}

// Prefers the maximum that cpufreq reports in kHz, so 3600000 gives 3600. Without it, the first
// positive "cpu MHz" line stands in, which is the clock at the moment of reading and is rounded.
bool processorMaxMhz(std::uint32_t& mhz)
{
    const std::string khz = asciiTrim(readText("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"), " \t\r\n");
    if (!khz.empty()) {
        const unsigned long value = std::strtoul(khz.c_str(), nullptr, 10);
        if (value > 0) {
            mhz = std::uint32_t(value / 1000);
            return true;
        }
    }
    std::istringstream lines(readText("/proc/cpuinfo"));
    std::string line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        if (colon != std::string::npos && asciiTrim(line.substr(0, colon), " \t\r\n") == "cpu MHz") {
            const double value = std::strtod(line.c_str() + colon + 1, nullptr);
            if (value > 0) {
                mhz = std::uint32_t(std::lround(value));
                return true;
            }
        }
    }
    return false;
}

// For "MemTotal:  16303420 kB" the conversion starts behind the nine characters of the label,
// skips the blanks and stops at the unit. A value of 0, which unreadable digits also give, counts
// as failure and leaves kib untouched.
bool installedMemoryKiBFromMemInfo(const std::string& text, std::uint64_t& kib)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("MemTotal:", 0) == 0) {
            const unsigned long long value = std::strtoull(line.c_str() + 9, nullptr, 10);
            if (value == 0)
                return false;
            kib = value;
            return true;
        }
    }
    return false;
}

bool installedMemoryKiB(std::uint64_t& kib)
{
    return installedMemoryKiBFromMemInfo(readText("/proc/meminfo"), kib);
}

} // namespace zel::os
