/*
 * Answers Windows file questions (does it exist, which attributes, what size and times) from the
 * host's file system, and creates or removes host folders. Windows texts first become host paths,
 * through toHostPath() or through the stricter hostEntryPath(), and then go to the stat family;
 * the functions with Host in their name skip that step. FolderEntries reads a folder once, at the
 * first usable name, and looks names up in that listing from then on, so entries created later
 * stay unknown to it. Tree removal works relative to open folder descriptors instead of full
 * paths.
 */
#include "oslayer/Files.h"

#include "HostEntry.h"
#include "oslayer/HostPath.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zel::os {

namespace detail {

namespace {

// Hidden as Windows would show it: a dot name, or the mark the layer sets.
bool isHidden(const std::string& hostPath)
{
    const std::size_t slash = hostPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // One byte is all that counts as the mark: a missing attribute gives -1, an empty value 0, and
    // a longer value does not fit the buffer and fails too. setFileAttributes() writes exactly one
    // byte for this reason.
    char flag = 0;
    return (nameStart < hostPath.size() && hostPath[nameStart] == '.') || ::lgetxattr(hostPath.c_str(), kHiddenXattr, &flag, 1) == 1;
}

} // namespace

std::optional<std::string> hostEntryPath(const std::string& windowsText)
{
    // The empty text leaves here, so back() below has a character to read.
    if (windowsText.empty() || windowsText.find_first_of("*?") != std::string::npos)
        return std::nullopt;
    // toHostPath() skips empty components and would turn "C:\a\" into the same path as "C:\a", so
    // the separator has to be caught in the text.
    const char last = windowsText.back();
    if (last == '\\' || last == '/')
        return std::nullopt;
    return toHostPath(windowsText);
}

std::optional<std::uint32_t> hostAttributes(const std::string& hostPath)
{
    struct stat link {};
    if (::lstat(hostPath.c_str(), &link) != 0)
        return std::nullopt;
    // Starts as the entry itself, so only a link costs a second look. A link whose target is gone
    // keeps its own mode and is still reported, as a reparse point and no folder.
    struct stat target = link;
    std::uint32_t attributes = 0;
    if (S_ISLNK(link.st_mode)) {
        attributes |= FileAttribute::ReparsePoint;
        if (::stat(hostPath.c_str(), &target) != 0)
            target = link;
    }
    // Read-only means that nobody may write: 0444 is read-only, 0464 is not. Folders do not get
    // the bit, whatever their mode.
    if (S_ISDIR(target.st_mode))
        attributes |= FileAttribute::Directory;
    else if ((target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= FileAttribute::ReadOnly;

    if (isHidden(hostPath))
        attributes |= FileAttribute::Hidden;
    // Normal stands only for the absence of the other bits and is not combined with them.
    if (attributes == 0)
        attributes = FileAttribute::Normal;
    return attributes;
}

std::uint32_t folderAttributes(const std::string& hostPath)
{
    return FileAttribute::Directory | (isHidden(hostPath) ? FileAttribute::Hidden : 0);
}

} // namespace detail

namespace {

// FILETIME of a Unix time: 100 ns units since 1601-01-01.
constexpr std::uint64_t kEpochDifference = 11644473600ull;

// Second 0 of 1970 gives 116444736000000000. A negative time wraps in the cast and the addition
// wraps it back, so -1 becomes 11644473599 seconds since 1601; this holds for times from 1601 on.
// Nanoseconds are cut to whole units: 250 gives 2.
std::uint64_t fileTime(std::int64_t seconds, std::int64_t nanoseconds)
{
    return (static_cast<std::uint64_t>(seconds) + kEpochDifference) * 10000000ull
        + static_cast<std::uint64_t>(nanoseconds) / 100;
}

// Size and times are those of a link's target, since statx follows links here; a link without a
// target therefore has no record, although hostAttributes() would describe it.
std::optional<FileRecord> record(const std::string& windowsText, bool refuseFolders, bool wholeSeconds)
{
    const auto host = detail::hostEntryPath(windowsText);
    if (!host)
        return std::nullopt;
    struct statx info {};
    if (::statx(AT_FDCWD, host->c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return std::nullopt;
    if (refuseFolders && S_ISDIR(info.stx_mode))
        return std::nullopt;
    // This looks at the path a second time, so an entry removed since the statx call ends here
    // without a record.
    const auto attributes = detail::hostAttributes(*host);
    if (!attributes)
        return std::nullopt;
    const auto time = [&](const statx_timestamp& t) {
        return fileTime(t.tv_sec, wholeSeconds ? 0 : t.tv_nsec);
    };
    FileRecord out;
    out.attributes = *attributes;
    out.size = S_ISDIR(info.stx_mode) ? 0 : info.stx_size;
    // Not every file system keeps a creation time; the mask tells whether one was filled in, and
    // the time of the last status change stands in for it otherwise.
    out.created = time((info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime);
    out.modified = time(info.stx_mtime);
    out.accessed = time(info.stx_atime);
    return out;
}

} // namespace

bool entryExists(const std::string& windowsText)
{
    const auto host = detail::hostEntryPath(windowsText);
    struct stat info {};
    // lstat counts a link as existing even when its target is missing.
    return host && ::lstat(host->c_str(), &info) == 0;
}

std::optional<std::uint32_t> fileAttributes(const std::string& windowsText)
{
    // Without the hostEntryPath() check a trailing separator is accepted: "C:\a\" gives the
    // attributes of "C:\a".
    const auto host = toHostPath(windowsText);
    if (!host)
        return std::nullopt;
    return detail::hostAttributes(*host);
}

// Only the ReadOnly and Hidden bits are acted on. The mode changes first, so a false from the
// hidden step can leave a changed mode behind.
bool setFileAttributes(const std::string& windowsText, std::uint32_t attributes)
{
    const auto host = toHostPath(windowsText);
    struct stat info {};
    if (!host || ::stat(host->c_str(), &info) != 0)
        return false;
    // hostAttributes() never reports a folder as read-only, so the mode of a folder is left alone.
    if (!S_ISDIR(info.st_mode)) {
        const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
        // Setting ReadOnly turns 0644 into 0444. Clearing it gives 0444 the owner's write bit,
        // 0644, but keeps 0664 as it is, so that group rights survive a call that changes nothing.
        const mode_t mode = (attributes & FileAttribute::ReadOnly) ? (info.st_mode & ~writable)
            : (info.st_mode & writable)                            ? info.st_mode
                                                                   : (info.st_mode | S_IWUSR);
        // st_mode also carries the file type; the mask leaves only the permission, set-id and
        // sticky bits for chmod.
        if (::chmod(host->c_str(), mode & 07777) != 0)
            return false;
    }
    const std::size_t slash = host->rfind('/');
    const bool dotName = host->compare(slash + 1, 1, ".") == 0;
    if (attributes & FileAttribute::Hidden) {
        return dotName || ::setxattr(host->c_str(), detail::kHiddenXattr, "1", 1, 0) == 0;
    }
    // The dot alone hides the entry, and clearing that would take a rename, so the request is
    // refused.
    if (dotName)
        return false;
    // ENODATA says there was no mark to remove, which is the state asked for.
    return ::removexattr(host->c_str(), detail::kHiddenXattr) == 0 || errno == ENODATA;
}

// Refuses folders and keeps the times down to 100 ns.
std::optional<FileRecord> fileRecordByHandle(const std::string& windowsText) { return record(windowsText, true, false); }

// Takes folders too, with size 0, and cuts the times to whole seconds.
std::optional<FileRecord> findFileRecord(const std::string& windowsText) { return record(windowsText, false, true); }

namespace {

// Folds A to Z only, independent of the locale; the bytes of other UTF-8 characters stay as they
// are.
std::string foldedAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

} // namespace

// Separators at the end are dropped, and a bare drive such as "C:" gets its backslash back.
// Without a host path m_host stays unset and the later look-ups fail.
FolderEntries::FolderEntries(const std::string& windowsFolder)
{
    std::string folder = windowsFolder;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    // Wildcards make every name below unfindable, as they do for the single calls.
    if (folder.find_first_of("*?") == std::string::npos)
        m_host = toHostPath(folder.size() == 2 ? folder + "\\" : folder);
    // Held as empty text, the root joins like other folders: "" + "/" + "etc" gives "/etc", not
    // "//etc". hostPath() turns it back into "/" for opendir.
    if (m_host && *m_host == "/")
        m_host = std::string();
}

// True means that `out` holds a path, not that the entry exists. False is kept for names that
// cannot be one entry of this folder, and for a folder without a host path.
bool FolderEntries::hostPath(const std::string& name, std::string& out)
{
    // One pass over the name: a set of many parts asks this for every part.
    const bool unfindable = std::any_of(
        name.begin(), name.end(), [](char c) { return c == '*' || c == '?' || c == '\\' || c == '/'; });
    if (!m_host || name.empty() || unfindable || name == "." || name == "..")
        return false;
    if (!m_listed) {
        // Set before the folder is opened, so one that cannot be read counts as empty and is not
        // tried again.
        m_listed = true;
        if (DIR* dir = ::opendir(m_host->empty() ? "/" : m_host->c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                m_names.emplace_back(entry->d_name);
                m_folded.emplace_back(foldedAscii(entry->d_name), entry->d_name);
            }
            ::closedir(dir);
        }
        std::sort(m_names.begin(), m_names.end());
        // The first entry of the listing wins among names that differ only in case, as in toHostPath.
        std::stable_sort(m_folded.begin(), m_folded.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    out.assign(*m_host).append(1, '/');
    // The exact case goes first: with "Readme" and "README" both on the disk, each is found under
    // its own name.
    if (std::binary_search(m_names.begin(), m_names.end(), name))
        return out.append(name), true;
    const std::string folded = foldedAscii(name);
    // lower_bound stops at the first of several equal folded names, which the stable sort left in
    // listing order.
    const auto other = std::lower_bound(m_folded.begin(), m_folded.end(), folded,
        [](const auto& entry, const std::string& key) { return entry.first < key; });
    // Missing in every case: the case given.
    out.append(other != m_folded.end() && other->first == folded ? other->second : name);
    return true;
}

// A path that ends in the given name is either an exact hit or hostPath()'s fallback for a missing
// one; the second search tells the two apart. The attributes themselves are read from the disk at
// each call.
std::optional<std::uint32_t> FolderEntries::attributes(const std::string& name)
{
    std::string host;
    if (!hostPath(name, host))
        return std::nullopt;
    // Known missing in every case: no need to ask the disk.
    if (host.compare(m_host->size() + 1, std::string::npos, name) == 0
        && !std::binary_search(m_names.begin(), m_names.end(), name))
        return std::nullopt;
    return detail::hostAttributes(host);
}

// Follows links, and gives 0 for a folder as record() does.
std::optional<std::uint64_t> hostFileSize(const std::string& hostPath)
{
    struct stat info {};
    if (::stat(hostPath.c_str(), &info) != 0)
        return std::nullopt;
    return S_ISDIR(info.st_mode) ? 0 : std::uint64_t(info.st_size);
}

} // namespace zel::os

namespace zel::os {

namespace {

// Removes below an open folder descriptor, never leaving it through a link.
int removeBelow(int folder)
{
    // closedir() also closes the descriptor that fdopendir() took over. The copy is spent on that,
    // so `folder` stays usable for the calls below and remains the caller's to close.
    DIR* dir = ::fdopendir(::dup(folder));
    if (!dir)
        return errno;
    // The first error is kept and the loop goes on, so one stubborn entry does not keep its
    // siblings from being removed.
    int failure = 0;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        // A link to a folder shows up as a link here and is unlinked itself; its target keeps its
        // contents.
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            failure = failure ? failure : errno;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            // If the name has become a link since the look above, O_NOFOLLOW makes the open fail
            // instead of leading into the target.
            const int child = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                failure = failure ? failure : errno;
                continue;
            }
            const int inner = removeBelow(child);
            ::close(child);
            // An inner failure is noted before the removal of the folder, which would then report
            // only that it is not empty.
            failure = failure ? failure : inner;
            if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0)
                failure = failure ? failure : errno;
        } else if (::unlinkat(folder, name.c_str(), 0) != 0) {
            failure = failure ? failure : errno;
        }
    }
    ::closedir(dir);
    return failure;
}

} // namespace

bool createFolderPath(const std::string& windowsText)
{
    const auto host = toHostPath(windowsText);
    return host && createHostFolderPath(*host);
}

bool createHostFolderPath(const std::string& hostPath)
{
    const std::string* host = &hostPath;
    struct stat info {};
    // Something that exists but is no folder gives false, and nothing is created.
    if (::stat(host->c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // Up to the deepest folder that exists, then down again creating the missing ones: one probe
    // for a folder that is there already, instead of a mkdir of every prefix from the root.
    std::vector<std::size_t> missing{host->size()};
    // Collects the ends of the missing prefixes, longest first. For "/a/b/c" with only "/a" there,
    // `missing` becomes {6, 4}. The test for end > 0 stops at the leading slash and keeps end - 1
    // from wrapping.
    for (std::size_t end = host->rfind('/'); end != std::string::npos && end > 0; end = host->rfind('/', end - 1)) {
        const std::string prefix = host->substr(0, end);
        if (::stat(prefix.c_str(), &info) == 0)
            break;
        missing.push_back(end);
    }
    // Shortest first, so each parent is there before its child: "/a/b", then "/a/b/c". The mkdir
    // results are not looked at, because another process may have made the folder meanwhile; the
    // closing stat decides.
    for (auto end = missing.rbegin(); end != missing.rend(); ++end)
        ::mkdir(host->substr(0, *end).c_str(), 0777);
    return ::stat(host->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool deleteTree(const std::string& windowsText, int* error)
{
    const auto host = toHostPath(windowsText);
    if (!host) {
        // A text that maps to no host path is a failure, whereas a mapped path with nothing at it
        // counts as deleted.
        if (error)
            *error = ENOENT;
        return false;
    }
    return deleteHostTree(*host, error);
}

bool deleteHostTree(const std::string& hostPath, int* error)
{
    int failure = 0;
    const std::string* host = &hostPath;
    struct stat info {};
    // What is already gone counts as success. A link is removed as a link, whatever it points to.
    if (::lstat(host->c_str(), &info) != 0)
        failure = errno == ENOENT ? 0 : errno;
    else if (!S_ISDIR(info.st_mode))
        failure = ::unlink(host->c_str()) == 0 ? 0 : errno;
    else {
        const int folder = ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) {
            failure = errno;
        } else {
            failure = removeBelow(folder);
            ::close(folder);
            // Tried even after a failure below, but its error is kept only when there was no
            // earlier one, which names the real cause.
            if (::rmdir(host->c_str()) != 0 && !failure)
                failure = errno;
        }
    }
    // Written on success too, as 0.
    if (error)
        *error = failure;
    return failure == 0;
}

} // namespace zel::os
