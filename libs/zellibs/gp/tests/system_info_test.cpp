/*
 * Checks the facts that SystemInfo gathers. A query such as getOsVersion fills one shared record,
 * which the tests then read through facts(), so each query has to run before its fields are looked
 * at. Windows versions are simulated by a file in the system root, while the processor, memory and
 * graphics checks take what the host reports.
 */
#include "gp/SystemInfo.h"

#include "common/LibraryParts.h"

#include <oslayer/SystemFacts.h>
#include <oslayer/SystemRoot.h>

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

using ZEL::GP::SystemInfo;

namespace {

// Takes effect at the next getOsVersion call; facts gathered earlier keep the old version.
void configureWindows(const std::string& text)
{
    ASSERT_TRUE(zel::test::writeFile(zel::os::systemRoot() + "/windows-version", text));
}

TEST(SystemInfo, OsVersionIsFoundNumberByNumber)
{
    struct Case {
        const char* setting;
        std::uint32_t major, minor, servicePack;
    };
    const Case cases[] = {
        {"10.0.19045", 10, 0, 0},
        {"6.1.7601 SP1", 6, 1, 1},
        {"6.3.9600", 6, 3, 0},
        {"5.1.2600 SP3", 5, 1, 3},
        {"65535.65535.1 SP65535", 65535, 65535, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        configureWindows(c.setting);
        ZEL::GP::getOsVersion();
        const auto& facts = SystemInfo::facts();
        EXPECT_TRUE(facts.osVersionKnown);
        EXPECT_EQ(facts.osVersion.major, c.major);
        EXPECT_EQ(facts.osVersion.minor, c.minor);
        // micro carries the service pack and not the build: "6.1.7601 SP1" gives 6, 1, 1, and 7601
        // appears nowhere, as hasBuild is false.
        EXPECT_EQ(facts.osVersion.micro, c.servicePack);
        EXPECT_FALSE(facts.osVersion.hasBuild);
        EXPECT_EQ(facts.architecture, std::uint32_t(SystemInfo::X64));
    }
}

TEST(SystemInfo, StartupCopyFallsBackToTheReportedNumbersWhenTheSearchFindsNothing)
{
    configureWindows("6.1.7601 SP1");
    ZEL::GP::getOsVersion();
    ZEL::GP::detail::detectOperatingSystemAtStart();
    EXPECT_EQ(SystemInfo::facts().startupOsVersion, (std::array<std::uint32_t, 3>{6, 1, 1}));

    // With 0.0.5 the third startup number is the 5 from the setting, where 6.1.7601 SP1 gave its
    // service pack.
    configureWindows("0.0.5");
    ZEL::GP::getOsVersion();
    ZEL::GP::detail::detectOperatingSystemAtStart();
    EXPECT_EQ(SystemInfo::facts().osVersion.major, 0u);
    EXPECT_EQ(SystemInfo::facts().startupOsVersion, (std::array<std::uint32_t, 3>{0, 0, 5}));
}

TEST(SystemInfo, Names)
{
    const std::pair<std::uint32_t, const char*> formFactors[] = {
        {0, "unknown"}, {1, "Desktop"}, {2, "Laptop"}, {3, "Mobile"}, {4, "unknown"}, {0xFFFFFFFF, "unknown"}};
    for (const auto& [number, name] : formFactors)
        EXPECT_EQ(SystemInfo::formFactorName(number), name) << number;
    const std::pair<std::uint32_t, const char*> architectures[] = {
        {0, "unknown"}, {1, "ia32"}, {2, "x64"}, {3, "armv7"}, {4, "armv8"}, {5, "unknown"}};
    for (const auto& [number, name] : architectures)
        EXPECT_EQ(SystemInfo::cpuArchitectureName(number), name) << number;
    // Compares addresses: unknown numbers must share one string object, so the returned reference
    // is not to a temporary.
    EXPECT_EQ(&SystemInfo::formFactorName(7), &SystemInfo::formFactorName(0));
}

TEST(SystemInfo, MachineFactsOfThisHost)
{
    SystemInfo::processorInfo();
    SystemInfo::installedMemory();
    SystemInfo::powerInfo();
    SystemInfo::openGlVersion();
    const auto& facts = SystemInfo::facts();
    EXPECT_TRUE(facts.processorInfoKnown);
    EXPECT_GE(facts.processorPackages, 1u);
    // Packages, cores and logical processors can only grow in this order, whatever the host.
    EXPECT_GE(facts.processorCores, facts.processorPackages);
    EXPECT_GE(facts.logicalProcessors, facts.processorCores);
    // The brand text comes without the padding the processor may put around it.
    if (!facts.processorName.empty()) {
        EXPECT_NE(facts.processorName.front(), ' ');
        EXPECT_EQ(facts.processorName.find('\0'), std::string::npos);
    }
    // Asked for again from the os layer, which counts in KiB, while the fact is in bytes.
    std::uint64_t kib = 0;
    ASSERT_TRUE(zel::os::installedMemoryKiB(kib));
    EXPECT_EQ(facts.installedMemory, kib * 1024);
    EXPECT_TRUE(facts.powerInfoKnown);
    EXPECT_LE(facts.formFactor, 2u);
    EXPECT_EQ(facts.openGlVersion.major, 2u);
    EXPECT_EQ(facts.openGlVersion.minor, 0u);
    EXPECT_FALSE(facts.openGlVersion.hasBuild);
}

TEST(SystemInfo, GraphicsAdaptersGiveOneMemorySizePerName)
{
    SystemInfo::graphicsAdapters();
    const auto& facts = SystemInfo::facts();
    // Fatal, because back() on an empty list below would be undefined.
    ASSERT_FALSE(facts.graphicsAdapterNames.empty());
    EXPECT_EQ(facts.graphicsAdapterNames.size(), facts.graphicsAdapterMemory.size());
    // Comparing the last names also shows that the final adapter was not dropped.
    EXPECT_EQ(facts.graphicsAdapterNames.back(), zel::os::graphicsAdapters().back().description);
}

} // namespace
