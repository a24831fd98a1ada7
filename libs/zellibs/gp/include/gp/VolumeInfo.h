#pragma once

#include <cstdint>
#include <string>

namespace ZEL::GP {

class Path;

// One usable volume with a drive letter.
struct VolumeEntry {
    enum Type : std::int32_t {
        Unknown = 0,
        Fixed = 1,
        Optical = 2,
        Floppy = 4, // removable on A or B
        Removable = 8, // removable on any other letter
        Network = 16,
    };

    std::string root; // upper-case letter and colon, no backslash
    std::int32_t type = Unknown;
    std::int32_t letter = 0; // character code of the upper-case letter

    // Free bytes of the whole volume / 1024; 0 for optical and network drives and when the query fails.
    std::uint64_t freeKiB() const;
    // Total bytes / 1024; 0 when the query fails.
    std::uint64_t totalKiB() const;
};

// The process-wide table of usable volumes in the system's order. Every call holds the recursive
// volume lock, so any thread may read while the device notifications change it.
class VolumeInfo {
public:
    static int count();
    static bool entry(int index, VolumeEntry& out);
    // The entry whose root equals the path's drive upper-cased; a UNC or relative path finds nothing.
    static bool findDrive(const Path& path, VolumeEntry& out);

    // Library start: scan once and listen to the device notifications. Always true.
    static bool start();
    // Library shutdown: stop listening and empty the table.
    static void stop();

    // A volume arrived (scan again) or went away (its entry leaves); only while the table is active.
    static void volumeChanged(bool removed, const VolumeEntry& event);

private:
    static bool rescanInternal();
};

// Code of the file system that holds the path: 2 "exFAT", 4 "NTFS", 6 "UDF", 7 "FAT32", else 0
// (also when the volume cannot be queried).
int volumeInformation(const Path& path);

} // namespace ZEL::GP
