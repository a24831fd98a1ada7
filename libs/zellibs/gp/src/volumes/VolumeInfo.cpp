/*
 * Keeps one process-wide table of drives, filled from the operating system layer and read by index
 * or by path. start() scans and then registers g_helper for device events; these arrive through
 * onVolumeChange() and end in volumeChanged(), which rescans on an arrival and erases one entry on
 * a removal. g_volumeMutex guards both the table and g_active. The listener is added and removed
 * with that mutex released, because the listener lock has to be taken first. For live updates,
 * device notifications must already be running when start() is called.
 */
#include "gp/VolumeInfo.h"

#include "common/LibraryParts.h"
#include "gp/Assertion.h"
#include "gp/DeviceNotifications.h"
#include "gp/Path.h"
#include "gp/Text.h"

#include "oslayer/Drives.h"
#include "oslayer/Volumes.h"

#include <mutex>
#include <string>
#include <vector>

namespace ZEL::GP {

namespace {

constexpr const char* kScanTag = "+GP.VolumeInfo.rescanInternal";

std::recursive_mutex g_volumeMutex;
std::vector<VolumeEntry> g_entries;
// While this is false, volumeChanged() drops events, so a late notification cannot refill the
// table that stop() has emptied.
bool g_active = false;
DeviceNotificationHelper g_helper;

void logScan(const std::string& message) { debugOutput(kScanTag, message.c_str(), message.size()); }

// The table's kind for the system's drive type of a letter.
std::int32_t volumeType(int driveType, char letter)
{
    switch (driveType) {
    case zel::os::DriveType::NoRootDir:
        logScan("DriveType DRIVE_NO_ROOT_DIR detected!?!");
        return VolumeEntry::Fixed;
    case zel::os::DriveType::Fixed:
    case zel::os::DriveType::RamDisk:
        return VolumeEntry::Fixed;
    case zel::os::DriveType::CdRom:
        return VolumeEntry::Optical;
    case zel::os::DriveType::Removable:
        return letter == 'A' || letter == 'B' ? VolumeEntry::Floppy : VolumeEntry::Removable;
    case zel::os::DriveType::Remote:
        return VolumeEntry::Network;
    default:
        logScan("unknown DriveType: " + std::to_string(driveType));
        return VolumeEntry::Unknown;
    }
}

// Entries hold the root without a trailing backslash ("C:"), but the system layer is asked about
// "C:\", so queries go through this.
std::string rootText(const VolumeEntry& entry) { return entry.root + "\\"; }

} // namespace

std::uint64_t VolumeEntry::freeKiB() const
{
    // Optical and network drives report no free space without being queried; totalKiB() does query
    // them.
    if (type == Optical || type == Network)
        return 0;
    const auto space = zel::os::diskSpace(rootText(*this));
    // Rounds down to whole KiB, so 1536 bytes give 1. A failed query also gives 0 and looks the
    // same as a full drive.
    return space ? space->freeBytes / 1024 : 0;
}

std::uint64_t VolumeEntry::totalKiB() const
{
    const auto space = zel::os::diskSpace(rootText(*this));
    return space ? space->totalBytes / 1024 : 0;
}

// The table can change as soon as the lock is released, so a loop up to this count must still
// check what entry() returns.
int VolumeInfo::count()
{
    std::lock_guard<std::recursive_mutex> lock(g_volumeMutex);
    return static_cast<int>(g_entries.size());
}

bool VolumeInfo::entry(int index, VolumeEntry& out)
{
    std::lock_guard<std::recursive_mutex> lock(g_volumeMutex);
    if (index < 0 || index >= static_cast<int>(g_entries.size()))
        return false;
    // The caller gets a copy, which stays valid when a later rescan clears the table. On a bad
    // index, out is left untouched.
    out = g_entries[static_cast<std::size_t>(index)];
    return true;
}

bool VolumeInfo::findDrive(const Path& path, VolumeEntry& out)
{
    std::string drive = path.drive;
    try {
        // Roots are compared exactly, so "c:" must become "C:" first. Text that toUpper() rejects
        // by throwing counts as a drive not found.
        toUpper(drive);
    } catch (const std::out_of_range&) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(g_volumeMutex);
    for (const VolumeEntry& entry : g_entries) {
        if (entry.root == drive) {
            out = entry;
            return true;
        }
    }
    return false;
}

// Takes no lock itself: the caller must hold g_volumeMutex. The result is false when no drive was
// kept.
bool VolumeInfo::rescanInternal()
{
    g_entries.clear();
    for (const zel::os::DriveEntry& drive : zel::os::driveTable()) {
        Path root;
        // Going through Path gives the root the same form as Path::drive, which findDrive()
        // compares it with.
        root.setDrive(std::string(1, drive.letter) + ":\\");
        VolumeEntry entry;
        entry.root = root.drive;
        entry.letter = static_cast<unsigned char>(drive.letter);
        entry.type = volumeType(zel::os::driveType(rootText(entry)), drive.letter);
        const bool mayLackMedium =
            entry.type == VolumeEntry::Optical || entry.type == VolumeEntry::Removable || entry.type == VolumeEntry::Unknown;
        // An empty card reader or disc drive stays out of the table. Floppy, fixed and network
        // drives are listed without this test.
        if (mayLackMedium && !zel::os::driveHasMedium(rootText(entry)))
            continue;
        g_entries.push_back(entry);
    }
    return !g_entries.empty();
}

bool VolumeInfo::start()
{
    {
        std::lock_guard<std::recursive_mutex> lock(g_volumeMutex);
        g_active = true;
        rescanInternal();
    }
    if (deviceNotificationsStarted())
        addDeviceNotificationListener(&g_helper);
    // The scan result is ignored, so starting succeeds even when no drive was found.
    return true;
}

void VolumeInfo::stop()
{
    {
        std::lock_guard<std::recursive_mutex> lock(g_volumeMutex);
        if (!g_active)
            return;
    }
    // The listener lock comes before the volume lock, as in the notification window.
    if (deviceNotificationsStarted())
        removeDeviceNotificationListener(&g_helper);
    std::lock_guard<std::recursive_mutex> lock(g_volumeMutex);
    g_entries.clear();
    g_active = false;
}

void VolumeInfo::volumeChanged(bool removed, const VolumeEntry& event)
{
    std::lock_guard<std::recursive_mutex> lock(g_volumeMutex);
    if (!g_active)
        return;
    if (!removed) {
        // The event carries only root and letter, not the drive type, so an arrival needs a full
        // rescan. A removal needs just the root.
        rescanInternal();
        return;
    }
    for (auto it = g_entries.begin(); it != g_entries.end(); ++it) {
        if (it->root == event.root) {
            // Erasing invalidates the iterator, so the loop must end here.
            g_entries.erase(it);
            return;
        }
    }
}

void DeviceNotificationHelper::onVolumeChange(bool removed, const char* driveLetter)
{
    // The type is not filled in here. Only the first character of driveLetter is read, so the
    // pointer must not be null.
    VolumeEntry event;
    event.root = std::string(1, *driveLetter) + ":";
    event.letter = static_cast<unsigned char>(*driveLetter);
    VolumeInfo::volumeChanged(removed, event);
}

namespace detail {

void startVolumeTable() { VolumeInfo::start(); }
void stopVolumeTable() { VolumeInfo::stop(); }

} // namespace detail

} // namespace ZEL::GP
