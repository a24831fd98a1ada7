/*
 * Describes the application, the machine and the session as properties in the event queue. Nearly
 * all are static values taken once during the call; the time is a generator. The hardware queries
 * run first, then their results are read from the shared SystemInfo facts, and the volumes are
 * added up last. Sizes are converted to MiB or GiB on the way.
 */
#include "StartUp.h"

#include "EventQueue.h"
#include "Registry.h"

#include <gp/Assertion.h>
#include <gp/SystemInfo.h>
#include <gp/VolumeInfo.h>
#include <oslayer/Random.h>

#include <chrono>

namespace zel::trova {

namespace {

// 1.3.4, kept as the encoded number the version is built from.
constexpr std::int32_t kTrovaVersion = 10300004;
// Also serves as the number of KiB in a GiB, which is how the disk totals use it.
constexpr std::uint64_t kMiB = 1ull << 20;

// Value has separate signed and unsigned kinds; going through here gives the figures one kind.
// Numbers above the signed 64-bit maximum would come out negative.
std::int64_t asSigned(std::uint64_t n) { return static_cast<std::int64_t>(n); }

// Widening 32 random bits to 64 keeps the id between 0 and 4294967295, never negative.
std::int64_t sessionId()
{
    std::uint32_t id = 0;
    zel::os::randomBytes(&id, sizeof id);
    return id;
}

} // namespace

void setSystemProperties(const std::string& applicationName, const zel::commons::VersionNumber& version,
    const std::string& flavour, const std::string& userKind, const std::string& userId)
{
    using ZEL::GP::SystemInfo;
    EventQueue& queue = EventQueue::instance();
    auto set = [&queue](const char* name, Value value) { queue.setStaticProperty(name, std::move(value)); };

    // Registered as a generator because a static value would freeze the time at the moment of this
    // call. It counts whole seconds since the system clock's epoch.
    queue.setDynamicProperty("time", [] {
        using namespace std::chrono;
        return Value(static_cast<std::int64_t>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count()));
    });
    set("Hashing", userKind);
    set("distinct_id", userId);
    set("Session ID", sessionId());
    set("TROVA version", zel::commons::VersionNumber::fromInteger(kTrovaVersion).toString(3));
    set("TROVA machine id", registry::sharedMachineValue(applicationName, "trova-machine-id"));
    set("App name", std::string(ZEL::GP::companyName()));
    set("App version major", asSigned(version.major));
    set("App version minor", asSigned(version.minor));
    set("App version micro", asSigned(version.micro));
    set("App version build", asSigned(version.build));
    set("App flavour", flavour);

    // The version and the adapter list are queried only when the facts do not hold them yet. The
    // calls below discard their return values, since everything is read through facts()
    // afterwards; a new query belongs before that point.
    if (!SystemInfo::facts().osVersionKnown)
        ZEL::GP::getOsVersion();
    SystemInfo::powerInfo();
    SystemInfo::processorInfo();
    SystemInfo::installedMemory();
    if (SystemInfo::facts().graphicsAdapterNames.empty())
        SystemInfo::graphicsAdapters();
    SystemInfo::openGlVersion();
    const SystemInfo::Facts& facts = SystemInfo::facts();

    set("OS name", "windows");
    set("OS version major", asSigned(facts.osVersion.major));
    set("OS version minor", asSigned(facts.osVersion.minor));
    set("OS version micro", asSigned(facts.osVersion.micro));
    set("OS version build", asSigned(facts.osVersion.build));
    set("Device type", SystemInfo::formFactorName(facts.formFactor));
    set("OS architecture", SystemInfo::cpuArchitectureName(facts.architecture));
    set("App architecture", "x64");
    set("CPU name", facts.processorName);
    set("CPU speed (MHz)", asSigned(facts.maxClockMHz));
    set("CPU packs", asSigned(facts.processorPackages));
    set("CPU physical cores", asSigned(facts.processorCores));
    set("CPU logical cores", asSigned(facts.logicalProcessors));
    set("RAM size (MiB)", asSigned(facts.installedMemory / kMiB));
    set("GPU count", asSigned(facts.graphicsAdapterNames.size()));
    Value::ListType names;
    for (const std::string& name : facts.graphicsAdapterNames)
        names.emplace_back(name);
    set("GPU names", names);
    // Whole MiB, rounded down: 8589934592 bytes give 8192. The sizes come from a different list
    // than the names, and the GPU count follows the names.
    Value::ListType sizes;
    for (std::uint64_t bytes : facts.graphicsAdapterMemory)
        sizes.emplace_back(asSigned(bytes / kMiB));
    set("GPU memory sizes (MiB)", sizes);
    set("OpenGL version major", asSigned(facts.openGlVersion.major));
    set("OpenGL version minor", asSigned(facts.openGlVersion.minor));

    std::int64_t disks = 0;
    std::uint64_t freeKiB = 0;
    std::uint64_t totalKiB = 0;
    for (int i = 0, count = ZEL::GP::VolumeInfo::count(); i < count; ++i) {
        ZEL::GP::VolumeEntry entry;
        // Volumes whose entry cannot be obtained are left out of the count as well as the sums, as
        // are removable, network and other non-fixed ones.
        if (!ZEL::GP::VolumeInfo::entry(i, entry) || entry.type != ZEL::GP::VolumeEntry::Fixed)
            continue;
        ++disks;
        // Summed in KiB as integers and divided only once at the end, so no rounding builds up per
        // volume: 52428800 KiB become 50.0 GiB.
        freeKiB += entry.freeKiB();
        totalKiB += entry.totalKiB();
    }
    set("Disk count", disks);
    set("Disk free (GiB)", static_cast<double>(freeKiB) / double(kMiB));
    set("Disk total (GiB)", static_cast<double>(totalKiB) / double(kMiB));
}

} // namespace zel::trova
