// Existence tests and changes of files and folders named by a path.
#include "gp/Path.h"

#include "files/ContainerItems.h"
#include "gp/PathComponents.h"
#include "gp/VolumeInfo.h"

#include "oslayer/Files.h"

namespace ZEL::GP {

namespace {

// drive + directory without its trailing backslash: the form the folder calls take.
std::string folderText(const Path& path)
{
    std::string folder = path.drive + path.directory;
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

// A drive-letter path whose drive is not in the volume table is not there, without asking the drive.
bool driveUnknown(const Path& path)
{
    if (path.fullText.size() < 2 || path.fullText[1] != ':')
        return false;
    VolumeEntry entry;
    return !VolumeInfo::findDrive(path, entry);
}

} // namespace

bool Path::exists() const
{
    if (driveUnknown(*this) || !zel::os::entryExists(fullText))
        return false;
    if (kind == File && !subPath.empty())
        return detail::containerItemSize(*this).has_value();
    return true;
}

bool Path::directoryExists() const
{
    const std::string folder = folderText(*this);
    if (fullText.empty() || folder.empty() || driveUnknown(*this))
        return false;
    const auto attributes = zel::os::fileAttributes(folder);
    return attributes && (*attributes & zel::os::FileAttribute::Directory);
}

bool Path::createDirectory() const
{
    if (Path(drive + directory).directoryExists())
        return true;
    const std::string folder = folderText(*this);
    return !folder.empty() && zel::os::createFolder(folder);
}

bool Path::createDirectories(bool recursive) const
{
    if (!recursive)
        return createDirectory();
    Path level;
    for (auto component = PathComponents::fromFront(drive + directory); !component.atEnd(); component.next()) {
        level.setDirectory(level.drive + level.directory + component.current());
        if (!level.createDirectory())
            return false;
    }
    return true;
}

bool Path::createEmptyFile() const
{
    if (kind != File || !fileType)
        return false;
    // The creation first: it fails on an existing entry, and a missing file is converted once.
    return zel::os::createNewFile(fullText) || exists();
}

bool Path::remove() const { return zel::os::deleteFile(fullText); }

bool Path::removeDirectory() const
{
    const std::string folder = folderText(*this);
    return !folder.empty() && zel::os::removeFolder(folder);
}

bool Path::moveTo(const Path& target) const { return zel::os::moveFile(fullText, target.fullText); }

bool Path::move(const Path& target) const { return zel::os::moveFile(fullText, target.fullText); }

bool Path::renameDirectory(const Path& target) const
{
    const std::string from = folderText(*this);
    const std::string to = folderText(target);
    return !from.empty() && !to.empty() && zel::os::moveFile(from, to);
}

bool copyFile(const Path& source, const Path& target, bool failIfExists)
{
    return zel::os::copyFile(source.fullText, target.fullText, failIfExists);
}

} // namespace ZEL::GP
