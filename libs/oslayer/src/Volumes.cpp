#include "oslayer/Volumes.h"

#include "oslayer/Drives.h"

#include <cctype>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace zel::os {

namespace {

// "C:", "c:\" or "C:/": the drive of the table it names.
std::optional<DriveEntry> driveOfRoot(const std::string& rootText)
{
    if (rootText.size() < 2 || rootText[1] != ':' || !std::isalpha(static_cast<unsigned char>(rootText[0])))
        return std::nullopt;
    if (rootText.size() > 3 || (rootText.size() == 3 && rootText[2] != '\\' && rootText[2] != '/'))
        return std::nullopt;
    return driveFor(rootText[0]);
}

constexpr long kExfatMagic = 0x2011BAB0;

} // namespace

int driveType(const std::string& rootText)
{
    const auto drive = driveOfRoot(rootText);
    if (!drive)
        return DriveType::NoRootDir;
    return drive->kind == DriveKind::Optical ? DriveType::CdRom : DriveType::Fixed;
}

bool driveHasMedium(const std::string& rootText)
{
    const auto drive = driveOfRoot(rootText);
    struct stat info {};
    return drive && ::stat(drive->hostRoot.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<DiskSpace> diskSpace(const std::string& rootText)
{
    const auto drive = driveOfRoot(rootText);
    struct statvfs info {};
    if (!drive || ::statvfs(drive->hostRoot.c_str(), &info) != 0)
        return std::nullopt;
    DiskSpace space;
    space.totalBytes = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
    space.freeBytes = static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize;
    return space;
}

std::optional<std::string> volumeFileSystemName(const std::string& rootText)
{
    const auto drive = driveOfRoot(rootText);
    struct statfs info {};
    if (!drive || ::statfs(drive->hostRoot.c_str(), &info) != 0)
        return std::nullopt;
    if (drive->kind == DriveKind::Optical)
        return std::string("UDF");
    if (info.f_type == MSDOS_SUPER_MAGIC)
        return std::string("FAT32");
    if (info.f_type == kExfatMagic)
        return std::string("exFAT");
    return std::string("NTFS");
}

std::optional<std::string> volumePathName(const std::string& windowsPath)
{
    if (windowsPath.size() < 2 || windowsPath[1] != ':' || !std::isalpha(static_cast<unsigned char>(windowsPath[0])))
        return std::nullopt;
    if (windowsPath.size() > 2 && windowsPath[2] != '\\' && windowsPath[2] != '/')
        return std::nullopt;
    const auto drive = driveFor(windowsPath[0]);
    if (!drive)
        return std::nullopt;
    return std::string(1, drive->letter) + ":\\";
}

std::optional<std::uint32_t> volumeFileSystemFlags(const std::string& rootText)
{
    const auto drive = driveOfRoot(rootText);
    struct statvfs info {};
    if (!drive || ::statvfs(drive->hostRoot.c_str(), &info) != 0)
        return std::nullopt;
    if (drive->kind == DriveKind::Optical || (info.f_flag & ST_RDONLY))
        return VolumeFlag::ReadOnlyVolume;
    return 0u;
}

} // namespace zel::os
