/*
 * Answers Windows-style questions about drives and volumes from what Linux knows: stat calls, the
 * kernel's mount list and udev's label links. Queries that take a root such as "C:\" turn it into
 * an entry of the drive table first and then mostly ask the kernel about that entry's host folder.
 * volumeOfPath goes deeper: it resolves a path on the host, finds the mount that holds it and
 * writes that mount's folder as a Windows path again. Nothing is kept here between calls, and an
 * empty optional means that the drive is unknown or a query failed.
 */
#include "oslayer/Volumes.h"

#include "oslayer/Drives.h"
#include "oslayer/HostPath.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace zel::os {

namespace {

// "C:", "c:\" or "C:/": the drive of the table it names.
std::optional<DriveEntry> driveOfRoot(const std::string& rootText)
{
    // The length is tested first so that both characters exist. The cast is needed because isalpha
    // is undefined for negative char values.
    if (rootText.size() < 2 || rootText[1] != ':' || !std::isalpha(static_cast<unsigned char>(rootText[0])))
        return std::nullopt;
    // "C:" and "C:\" pass; "C:x" and "C:\a" are not roots and are refused.
    if (rootText.size() > 3 || (rootText.size() == 3 && rootText[2] != '\\' && rootText[2] != '/'))
        return std::nullopt;
    return driveFor(rootText[0]);
}

constexpr long kExfatMagic = 0x2011BAB0;

std::string fileSystemNameOf(long type)
{
    if (type == MSDOS_SUPER_MAGIC)
        return "FAT32";
    if (type == kExfatMagic)
        return "exFAT";
    // Every other type, ext4 and btrfs among them, is reported as NTFS.
    return "NTFS";
}

// A host path with symbolic links resolved; empty when it does not exist.
std::string realHostPath(const std::string& host)
{
    char resolved[PATH_MAX];
    // realpath fails for a folder that may not be searched as well, so empty can also mean
    // unreachable.
    return ::realpath(host.c_str(), resolved) ? std::string(resolved) : std::string();
}

// "/a/b" lies at or below "/a" (and everything below "/").
bool isAtOrBelow(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return true;
    // The character after the prefix decides: "/ab" starts with "/a" but goes on with 'b', so it
    // is not below it. The size comparison comes first because an equal path has no such
    // character.
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// mountinfo writes space, tab, newline and backslash as octal escapes.
std::string unescapeMountField(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash. In "/mnt/My\040Disk" the digits 040 are
        // octal for 32, a space, and the loop then skips them.
        if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
            text += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// One line of the mount list, reduced to the folder it is mounted on and what is mounted there,
// both with their escapes undone.
struct Mount {
    std::string point;
    std::string source;
};

// The mount that holds a resolved host path: of the mounts of its device, the deepest one above
// it (the last of equal depth: a later mount hides an earlier one on the same folder). A folder
// whose device no mount names (a nested btrfs subvolume) is on the deepest mount above it.
std::optional<Mount> mountHolding(const std::string& realPath, dev_t device)
{
    std::ifstream in("/proc/self/mountinfo");
    std::optional<Mount> ofDevice, above;
    // Every candidate is a folder above the same path, so the longer text is the deeper folder.
    // The "or equal" is what lets a later line replace an earlier one.
    const auto deeper = [](const std::optional<Mount>& best, const std::string& point) {
        return !best || point.size() >= best->point.size();
    };
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point;
        fields >> id >> parent >> numbers >> root >> point;
        std::string field;
        // The count of optional fields varies, so the type and source are found by the lone "-"
        // before them, as in "41 29 8:17 / /media/usb rw shared:5 - vfat /dev/sdb1 rw".
        while (fields >> field && field != "-") {
        }
        std::string type, source;
        fields >> type >> source;
        point = unescapeMountField(point);
        if (!isAtOrBelow(realPath, point))
            continue;
        const Mount mount{point, unescapeMountField(source)};
        unsigned high = 0, low = 0;
        if (std::sscanf(numbers.c_str(), "%u:%u", &high, &low) == 2 && high == major(device) && low == minor(device)
            && deeper(ofDevice, point))
            ofDevice = mount;
        if (deeper(above, point))
            above = mount;
    }
    return ofDevice ? ofDevice : above;
}

// The label of a block device, from the names udev keeps for it.
std::string labelOf(const std::string& device)
{
    // Sources such as "tmpfs" are no device files and have no label.
    if (device.rfind("/dev/", 0) != 0)
        return {};
    const std::string folder = "/dev/disk/by-label";
    const std::string target = realHostPath(device);
    DIR* listing = ::opendir(folder.c_str());
    // An empty target must stop here: a dangling link in the label folder also resolves to empty
    // and would match it.
    if (!listing || target.empty()) {
        if (listing)
            ::closedir(listing);
        return {};
    }
    std::string label;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || realHostPath(folder + "/" + name) != target)
            continue;
        // udev writes characters outside [A-Za-z0-9#+-.:=@_] as "\xNN".
        for (std::size_t i = 0; i < name.size(); ++i) {
            // "My\x20Disk" becomes "My Disk": the two hex digits give the byte, and the loop skips
            // the rest of the escape.
            if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
                label += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                label += name[i];
            }
        }
        // One link is enough; a second one to the same device would be appended to the label.
        break;
    }
    ::closedir(listing);
    return label;
}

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
    // The drive is tested first, as hostRoot can be read only when there is one.
    return drive && ::stat(drive->hostRoot.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<DiskSpace> diskSpace(const std::string& rootText)
{
    const auto drive = driveOfRoot(rootText);
    struct statvfs info {};
    if (!drive || ::statvfs(drive->hostRoot.c_str(), &info) != 0)
        return std::nullopt;
    DiskSpace space;
    // Block counts are in units of f_frsize, and the cast makes the product 64 bits wide: 1000
    // blocks of 4096 bytes give 4096000.
    space.totalBytes = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
    // f_bfree includes blocks reserved for the superuser; volumeOfPath uses f_bavail, which leaves
    // them out, so the two can differ.
    space.freeBytes = static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize;
    return space;
}

std::optional<std::string> volumeFileSystemName(const std::string& rootText)
{
    const auto drive = driveOfRoot(rootText);
    struct statfs info {};
    if (!drive || ::statfs(drive->hostRoot.c_str(), &info) != 0)
        return std::nullopt;
    // An optical drive is UDF whatever file system its host folder lies on, but the folder must
    // still answer statfs.
    if (drive->kind == DriveKind::Optical)
        return std::string("UDF");
    return fileSystemNameOf(static_cast<long>(info.f_type));
}

// Works on the text and the drive table, so the path itself is not looked up. "C:" and "C:/a/b"
// give the drive's root, "C:a" gives nothing; volumes mounted deeper are seen only by
// volumeOfPath.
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

std::optional<PathVolume> volumeOfPath(const std::string& windowsPath)
{
    if (windowsPath.size() < 2 || windowsPath[1] != ':')
        return std::nullopt;
    const auto drive = driveFor(windowsPath[0]);
    const auto host = toHostPath(windowsPath);
    if (!drive || !host)
        return std::nullopt;
    // Both sides are resolved, as mount points are compared with them as text and a symbolic link
    // on the way would spoil the match.
    const std::string real = realHostPath(*host);
    const std::string driveRoot = realHostPath(drive->hostRoot);
    struct stat item {};
    struct statvfs space {};
    struct statfs system {};
    if (real.empty() || driveRoot.empty() || ::stat(real.c_str(), &item) != 0 || ::statvfs(real.c_str(), &space) != 0
        || ::statfs(real.c_str(), &system) != 0)
        return std::nullopt;
    const auto mount = mountHolding(real, item.st_dev);
    if (!mount)
        return std::nullopt;

    PathVolume volume;
    volume.volumePathName = std::string(1, drive->letter) + ":\\";
    // A volume mounted below the drive's root is reached through its folder there.
    if (mount->point != driveRoot && isAtOrBelow(mount->point, driveRoot)) {
        std::string inside = mount->point.substr(driveRoot == "/" ? 1 : driveRoot.size() + 1);
        for (char& c : inside)
            c = c == '/' ? '\\' : c;
        volume.volumePathName += inside + "\\";
    }
    volume.device = mount->source;
    volume.label = labelOf(mount->source);
    if (drive->kind == DriveKind::Optical) {
        volume.fileSystemName = "UDF";
    } else {
        volume.fileSystemName = fileSystemNameOf(static_cast<long>(system.f_type));
        // Set for fixed drives only; an optical one keeps the field's default.
        volume.freeBytesAvailable = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
    }
    volume.totalBytes = static_cast<std::uint64_t>(space.f_blocks) * space.f_frsize;
    return volume;
}

} // namespace zel::os
