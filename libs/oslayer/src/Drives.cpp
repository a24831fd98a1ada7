/*
 * Maps drive letters to host folders. driveTable collects candidates in order of precedence, keeps
 * the first one for a letter and sorts the result by letter, while driveFor answers for one letter
 * by checking the same sources in the same order. Both work the answer out anew from the system
 * root, the ZEL_DRIVES variable and the mounts folder, so a change there shows up in the next
 * call. A rule of precedence changed in one function must be changed in the other as well.
 */
#include "oslayer/Drives.h"

#include "oslayer/SystemRoot.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace zel::os {

namespace {

// The cast is needed because std::isalpha is undefined for negative values, which a plain char can
// hold for bytes above 127.
bool isDriveLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

std::string withoutTrailingSlash(std::string path)
{
    // Stopping at one character keeps "/" itself intact; "/mnt/data//" becomes "/mnt/data".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

void addConfiguredDrives(std::vector<DriveEntry>& table)
{
    const char* configured = std::getenv("ZEL_DRIVES");
    if (!configured)
        return;
    const std::string text = configured;
    std::size_t start = 0;
    // With "D=/a;E=/b/" the first item ends at 4 and the second runs from 5 to the end at 10;
    // start then becomes 11 and the loop stops. An empty item, such as the one after a trailing
    // semicolon, fails the length check below.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        // "D=/mnt/data": one letter, "=", an absolute host folder.
        if (item.size() > 3 && isDriveLetter(item[0]) && item[1] == '=' && item[2] == '/')
            table.push_back({static_cast<char>(std::toupper(static_cast<unsigned char>(item[0]))),
                withoutTrailingSlash(item.substr(2)), DriveKind::Fixed});
        start = end + 1;
    }
}

void addMountedImages(std::vector<DriveEntry>& table, const std::string& root)
{
    const std::string mounts = root + "/mounts";
    DIR* dir = ::opendir(mounts.c_str());
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != 1 || !isDriveLetter(name[0]))
            continue;
        struct stat info {};
        const std::string folder = mounts + "/" + name;
        // lstat does not follow links, so a symbolic link named like a drive does not count as a
        // mounted image.
        if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            table.push_back({static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))), folder,
                DriveKind::Optical});
    }
    ::closedir(dir);
}

} // namespace

std::vector<DriveEntry> driveTable()
{
    const std::string root = systemRoot();
    const std::string driveC = root + "/drives/C";
    makeHostFolders(driveC);

    std::vector<DriveEntry> table{{'C', driveC, DriveKind::Fixed}};
    addConfiguredDrives(table);
    addMountedImages(table, root);
    table.push_back({'Z', "/", DriveKind::Fixed});

    // The first entry of a letter wins: C: and configured drives before mounted images before Z:.
    std::vector<DriveEntry> unique;
    for (const DriveEntry& entry : table) {
        // A ZEL_DRIVES item for C is dropped here because C: already leads the table, while one
        // for Z takes the place of the host root.
        const bool taken = std::any_of(unique.begin(), unique.end(),
            [&](const DriveEntry& other) { return other.letter == entry.letter; });
        if (!taken)
            unique.push_back(entry);
    }
    std::sort(unique.begin(), unique.end(),
        [](const DriveEntry& a, const DriveEntry& b) { return a.letter < b.letter; });
    return unique;
}

std::optional<DriveEntry> driveFor(char letter)
{
    // Every path conversion asks for one drive: look that one up in the table's order of precedence
    // instead of building the whole table (which lists the mounts folder).
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (!isDriveLetter(upper))
        return std::nullopt;
    const std::string root = systemRoot();
    if (upper == 'C') {
        const std::string driveC = root + "/drives/C";
        makeHostFolders(driveC);
        return DriveEntry{'C', driveC, DriveKind::Fixed};
    }
    std::vector<DriveEntry> configured;
    addConfiguredDrives(configured);
    for (const DriveEntry& entry : configured)
        if (entry.letter == upper)
            return entry;
    // The folder may be named in either case; the upper-case name is tried first.
    for (const std::string& name : {std::string(1, upper), std::string(1, static_cast<char>(std::tolower(upper)))}) {
        const std::string folder = root + "/mounts/" + name;
        struct stat info {};
        if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return DriveEntry{upper, folder, DriveKind::Optical};
    }
    if (upper == 'Z')
        return DriveEntry{'Z', "/", DriveKind::Fixed};
    return std::nullopt;
}

} // namespace zel::os
