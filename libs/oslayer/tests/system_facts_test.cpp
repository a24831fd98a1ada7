/*
 * Gives the system queries invented input and checks what they make of it: version text, processor
 * and memory listings in the Linux format, and folders laid out like those for power supplies and
 * graphics cards. These queries take their text or folder as an argument, so the results don't
 * depend on the machine running the test. The Windows version is also read from the
 * windows-version file in the system root, which its test writes halfway through.
 */
#include "oslayer/SystemFacts.h"
#include "oslayer/SystemRoot.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

using namespace zel::os;

namespace {

TEST(SystemFacts, WindowsVersionSettingText)
{
    struct Case {
        const char* text;
        std::uint32_t major, minor, build, servicePack;
    };
    // Space around the text is ignored and a missing build counts as 0. Text without a usable
    // major and minor number, such as "ten" or "6.", gives the default 10.0.19045 as a whole, not
    // a half-read version.
    const Case cases[] = {
        {"10.0.19045", 10, 0, 19045, 0},
        {"6.1.7601 SP1\n", 6, 1, 7601, 1},
        {"6.3", 6, 3, 0, 0},
        {"  10.0.22631  ", 10, 0, 22631, 0},
        {"ten", 10, 0, 19045, 0},
        {"6.", 10, 0, 19045, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const WindowsVersion v = parseWindowsVersion(c.text);
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
        EXPECT_EQ(v.build, c.build);
        EXPECT_EQ(v.servicePackMajor, c.servicePack);
    }
}

TEST(SystemFacts, WindowsVersionComesFromTheSystemRoot)
{
    EXPECT_EQ(windowsVersion().build, 19045u);
    EXPECT_TRUE(windowsVersionAtLeast(10, 0, 0));
    // The third argument is the service pack, not the build: 10.0 without a service pack fails
    // here although its build is 19045.
    EXPECT_FALSE(windowsVersionAtLeast(10, 0, 1));
    EXPECT_FALSE(windowsVersionAtLeast(11, 0, 0));

    // The version is read again after this write; a value kept from the calls above would fail the
    // next check.
    ASSERT_TRUE(zel::test::writeFile(systemRoot() + "/windows-version", "6.1.7601 SP1"));
    EXPECT_EQ(windowsVersion().major, 6u);
    EXPECT_TRUE(windowsVersionAtLeast(6, 1, 1));
    // The major number decides first: 6 is above 5, so the higher minor number and service pack
    // asked for don't matter.
    EXPECT_TRUE(windowsVersionAtLeast(5, 9, 9));
    EXPECT_FALSE(windowsVersionAtLeast(6, 1, 2));
    EXPECT_FALSE(windowsVersionAtLeast(6, 2, 0));
}

std::string cpuInfo(int packages, int coresPerPackage, int threadsPerCore, bool withIds)
{
    std::string text;
    int processor = 0;
    // Linux numbers the first thread of every core before the second threads.
    for (int thread = 0; thread < threadsPerCore; ++thread) {
        // With 1 package, 4 cores and 2 threads, processors 0 to 3 are the first threads of cores
        // 0 to 3 and processors 4 to 7 the second, so core 0 owns processors 0 and 4.
        for (int package = 0; package < packages; ++package) {
            for (int core = 0; core < coresPerPackage; ++core) {
                text += "processor\t: " + std::to_string(processor++) + "\n";
                text += "model name\t: Test CPU\n";
                if (withIds) {
                    text += "physical id\t: " + std::to_string(package) + "\n";
                    text += "core id\t\t: " + std::to_string(core) + "\n";
                }
                text += "\n";
            }
        }
    }
    return text;
}

TEST(SystemFacts, ProcessorEntriesFromCpuInfo)
{
    struct Case {
        int packages, cores, threads;
        bool withIds;
        int expectPackages, expectCores, expectLogical;
    };
    // In the second case both packages have cores numbered 0 and 1, so finding 4 cores needs
    // package and core number together. In the third there are no ids, and each processor counts
    // as a core of one package.
    const Case cases[] = {
        {1, 4, 2, true, 1, 4, 8},
        {2, 2, 1, true, 2, 4, 4},
        {1, 3, 1, false, 1, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.packages) + "x" + std::to_string(c.cores) + "x"
            + std::to_string(c.threads));
        int packages = 0, cores = 0, logical = 0;
        for (const ProcessorEntry& e : processorEntriesFromCpuInfo(cpuInfo(c.packages, c.cores, c.threads, c.withIds))) {
            if (e.relation == ProcessorRelation::ProcessorPackage)
                ++packages;
            if (e.relation == ProcessorRelation::ProcessorCore) {
                ++cores;
                // Each set bit is one logical processor. A core owning processors 0 and 4 has the
                // mask 0x11 and adds 2, so four such cores make 8.
                logical += __builtin_popcountll(e.processorMask);
            }
        }
        EXPECT_EQ(packages, c.expectPackages);
        EXPECT_EQ(cores, c.expectCores);
        EXPECT_EQ(logical, c.expectLogical);
    }
}

TEST(SystemFacts, InstalledMemoryFromMemInfo)
{
    // The 7 is a marker: after a failed call it must still be there.
    std::uint64_t kib = 7;
    EXPECT_TRUE(installedMemoryKiBFromMemInfo("MemTotal:       16318412 kB\nMemFree: 1 kB\n", kib));
    EXPECT_EQ(kib, 16318412u);
    kib = 7;
    EXPECT_FALSE(installedMemoryKiBFromMemInfo("MemFree: 1 kB\n", kib));
    EXPECT_EQ(kib, 7u);
}

TEST(SystemFacts, PowerCapabilitiesFromSupplyFolders)
{
    zel::test::TempDir dir;
    // Nothing is ever written at the nolid path. A missing lid folder just means no lid, while a
    // missing power supply folder makes the call fail.
    const std::string desktop = dir.file("desktop"), laptop = dir.file("laptop"), noLid = dir.file("nolid");
    ASSERT_TRUE(zel::test::writeFile(desktop + "/ups0/type", "UPS\n"));
    ASSERT_TRUE(zel::test::writeFile(desktop + "/AC/type", "Mains\n"));
    // A wireless mouse's battery is no system battery.
    ASSERT_TRUE(zel::test::writeFile(desktop + "/hidpp_battery_0/type", "Battery\n"));
    ASSERT_TRUE(zel::test::writeFile(desktop + "/hidpp_battery_0/scope", "Device\n"));
    ASSERT_TRUE(zel::test::writeFile(laptop + "/BAT0/type", "Battery\n"));
    ASSERT_TRUE(zel::test::writeFile(dir.file("lid/LID0/state"), "state: open\n"));

    PowerCapabilities caps;
    ASSERT_TRUE(powerCapabilities(caps, desktop, noLid));
    EXPECT_TRUE(caps.upsPresent);
    EXPECT_FALSE(caps.systemBatteriesPresent);
    EXPECT_FALSE(caps.lidPresent);

    // The structure is used again on purpose: upsPresent was true and has to be cleared by this
    // call.
    ASSERT_TRUE(powerCapabilities(caps, laptop, dir.file("lid")));
    EXPECT_TRUE(caps.systemBatteriesPresent);
    EXPECT_TRUE(caps.lidPresent);
    EXPECT_FALSE(caps.upsPresent);

    EXPECT_FALSE(powerCapabilities(caps, dir.file("missing"), noLid));
}

TEST(SystemFacts, GraphicsAdaptersInCardOrderThenTheSoftwareRenderer)
{
    zel::test::TempDir dir;
    const std::string drm = dir.path();
    // The two cards give their ids in different ways: card1 in separate vendor and device files,
    // card0 in the PCI_ID line of uevent. Both end up as four upper-case digits without "0x". Only
    // card1 states its memory, so card0 reports 0.
    ASSERT_TRUE(zel::test::writeFile(drm + "/card1/device/vendor", "0x1002\n"));
    ASSERT_TRUE(zel::test::writeFile(drm + "/card1/device/device", "0x73bf\n"));
    ASSERT_TRUE(zel::test::writeFile(drm + "/card1/device/uevent", "DRIVER=amdgpu\n"));
    ASSERT_TRUE(zel::test::writeFile(drm + "/card1/device/mem_info_vram_total", "17163091968\n"));
    ASSERT_TRUE(zel::test::writeFile(drm + "/card0/device/uevent", "DRIVER=i915\nPCI_ID=8086:3E9B\n"));
    ASSERT_TRUE(zel::test::writeFile(drm + "/card0-HDMI-A-1/status", "connected\n"));
    ASSERT_TRUE(zel::test::writeFile(drm + "/renderD128/dev", "226:128\n"));
    ASSERT_TRUE(zel::test::writeFile(drm + "/version", "drm 1.1.0\n"));

    const std::vector<GraphicsAdapter> adapters = graphicsAdapters(drm);
    // Two cards and the software renderer: the connector, the render node and the version file
    // must not count as adapters.
    ASSERT_EQ(adapters.size(), 3u);
    EXPECT_EQ(adapters[0].description, "i915 8086:3E9B");
    EXPECT_EQ(adapters[0].dedicatedVideoMemory, 0u);
    EXPECT_EQ(adapters[1].description, "amdgpu 1002:73BF");
    EXPECT_EQ(adapters[1].dedicatedVideoMemory, 17163091968u);
    EXPECT_EQ(adapters[2].description, "Basic Render Driver");

    // Without any cards the software renderer is still listed.
    EXPECT_EQ(graphicsAdapters(dir.file("missing")).size(), 1u);
}

} // namespace
