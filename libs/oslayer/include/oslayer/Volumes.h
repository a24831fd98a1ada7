#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zel::os {

// GetDriveType numbers.
namespace DriveType {
constexpr int Unknown = 0;
constexpr int NoRootDir = 1; // the drive is not in the drive table (any more)
constexpr int Removable = 2;
constexpr int Fixed = 3;
constexpr int Remote = 4;
constexpr int CdRom = 5;
constexpr int RamDisk = 6;
} // namespace DriveType

// GetDriveType of a root ("C:\" or "C:"): Fixed or CdRom for drives of the table, else NoRootDir.
int driveType(const std::string& rootText);

// True while the drive holds a medium (the storage check-verify request): its host folder is
// there. A drive of the table whose folder is gone (an image unmounted meanwhile) has none.
bool driveHasMedium(const std::string& rootText);

struct DiskSpace {
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0; // on the whole volume, not the caller's quota
};

// GetDiskFreeSpaceEx by statvfs of the drive's host folder; nullopt when it cannot be queried.
std::optional<DiskSpace> diskSpace(const std::string& rootText);

// GetVolumeInformation's file-system name for a root: "UDF" for a mounted image; from the host
// folder's file system otherwise: "FAT32" for vfat, "exFAT", and "NTFS" for the native ones
// (ext4, btrfs, xfs, tmpfs ...), which offer what NTFS offers. nullopt when it cannot be queried.
std::optional<std::string> volumeFileSystemName(const std::string& rootText);

// GetVolumeInformation's file-system flags used by the system.
namespace VolumeFlag {
constexpr std::uint32_t ReadOnlyVolume = 0x80000; // FILE_READ_ONLY_VOLUME
} // namespace VolumeFlag

// GetVolumePathName: the root ("D:\\") of the drive of the table that holds a path ("D:\\x\\y.exe",
// "d:/x"); nullopt for a path without a drive letter or on a drive the table does not have.
std::optional<std::string> volumePathName(const std::string& windowsPath);

// GetVolumeInformation's flags for a root: a mounted image is read-only, as is a drive whose host
// folder lies on a file system mounted read-only. nullopt when the volume cannot be queried.
std::optional<std::uint32_t> volumeFileSystemFlags(const std::string& rootText);

// What GetVolumePathName, GetVolumeNameForVolumeMountPoint, GetVolumeInformation and
// GetDiskFreeSpaceEx tell of the volume that holds a folder: the file system mounted where the
// folder's host form lies, also when it is mounted below a drive's root (as a volume mounted on an
// NTFS folder is its own volume).
struct PathVolume {
    std::string volumePathName; // "C:\\", or "C:\\Scratch\\" for a volume mounted on that folder
    std::string device; // the volume's device name (the mount's source: "/dev/sda2", "tmpfs")
    std::string label; // empty when the volume has none
    std::string fileSystemName; // as volumeFileSystemName gives it: "NTFS", "FAT32", "exFAT", "UDF"
    std::uint64_t freeBytesAvailable = 0; // to the caller; 0 on a mounted image
    std::uint64_t totalBytes = 0;
};

// The volume of an existing folder or file (Windows path text); nullopt when the path does not
// exist, has no host mapping or the volume cannot be queried.
std::optional<PathVolume> volumeOfPath(const std::string& windowsPath);

} // namespace zel::os
