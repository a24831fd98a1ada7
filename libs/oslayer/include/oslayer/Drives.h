#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zel::os {

// What GetDriveType would answer for a drive of the table.
enum class DriveKind {
    Fixed, // C:, Z: and the drives configured in ZEL_DRIVES
    Optical, // a mounted image below <system root>/mounts/<letter>/
};

struct DriveEntry {
    char letter = 0; // upper case, 'A'..'Z'
    std::string hostRoot; // host folder the drive's root stands for (no trailing slash, "/" for Z:)
    DriveKind kind = DriveKind::Fixed;
};

// The drive table, sorted by letter: C: is <system root>/drives/C, Z: the host's "/",
// ZEL_DRIVES="D=/mnt/data;E=/media/usb" adds fixed drives, and every folder
// <system root>/mounts/<letter> is a mounted optical drive. Stands for GetLogicalDrives.
std::vector<DriveEntry> driveTable();

// The entry of one letter (either case), if the table has it.
std::optional<DriveEntry> driveFor(char letter);

} // namespace zel::os
