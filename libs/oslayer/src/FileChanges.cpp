// Creating, removing, moving and copying entries with the Windows semantics.
#include "oslayer/Files.h"

#include "HostEntry.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::os {

namespace {

// Loops because write may accept only part of the data: if 100 bytes are asked for and 60 are
// taken, the next round offers the remaining 40. An interrupted call is repeated.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Returns true only once read reports the end of the source; a failure on either side leaves a
// partial target, which copyHostFile removes.
bool copyContent(int from, int to)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!writeAll(to, buffer, static_cast<std::size_t>(got)))
            return false;
    }
}

// Copies one regular file and fails for a folder, a device or a file copied onto itself. The
// source is opened and checked before the target is touched, so a bad source leaves an existing
// target as it was.
bool copyHostFile(const std::string& source, const std::string& target, bool failIfExists)
{
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    struct stat sourceInfo {};
    struct stat targetInfo {};
    const bool regular = ::fstat(from, &sourceInfo) == 0 && S_ISREG(sourceInfo.st_mode);
    // Truncating the target would destroy the source when both are the same file.
    const bool same = ::stat(target.c_str(), &targetInfo) == 0 && targetInfo.st_dev == sourceInfo.st_dev
        && targetInfo.st_ino == sourceInfo.st_ino;
    if (!regular || same) {
        ::close(from);
        return false;
    }
    // O_EXCL lets the open itself fail on an existing target, with no gap between check and
    // creation. The source's permission bits apply only to a newly created target, and the process
    // umask still reduces them.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    const int to = ::open(target.c_str(), flags, sourceInfo.st_mode & 0777);
    if (to < 0) {
        ::close(from);
        return false;
    }
    const bool copied = copyContent(from, to);
    ::close(from);
    // The result of close counts too, since some file systems report a failed write only at that
    // point.
    const bool closed = ::close(to) == 0;
    if (!copied || !closed) {
        ::unlink(target.c_str());
        return false;
    }
    return true;
}

} // namespace

// Only the last folder is created: mkdir fails when the parent is missing or the name is already
// taken.
bool createFolder(const std::string& windowsText)
{
    const auto host = detail::hostEntryPath(windowsText);
    return host && ::mkdir(host->c_str(), 0755) == 0;
}

// rmdir refuses a folder that still has entries, so nothing inside is ever lost.
bool removeFolder(const std::string& windowsText)
{
    const auto host = detail::hostEntryPath(windowsText);
    return host && ::rmdir(host->c_str()) == 0;
}

// Because of lstat and unlink, a symbolic link is removed itself and its target stays, even when
// that is a folder.
bool deleteFile(const std::string& windowsText)
{
    const auto host = detail::hostEntryPath(windowsText);
    struct stat info {};
    if (!host || ::lstat(host->c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    return ::unlink(host->c_str()) == 0;
}

// O_EXCL makes this fail if the name exists, so of several callers racing for one name just one
// succeeds.
bool createNewFile(const std::string& windowsText)
{
    const auto host = detail::hostEntryPath(windowsText);
    if (!host)
        return false;
    const int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool moveFile(const std::string& sourceText, const std::string& targetText)
{
    const auto source = detail::hostEntryPath(sourceText);
    const auto target = detail::hostEntryPath(targetText);
    return source && target && moveHostEntry(*source, *target);
}

// Moves without replacing: an existing target makes the call fail in both the rename and the copy
// path. Across file systems only regular files can be moved, because copyHostFile refuses folders.
bool moveHostEntry(const std::string& source, const std::string& target)
{
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    // Another file system: a file is copied (never over an existing target) and then deleted.
    if (!copyHostFile(source, target, true))
        return false;
    // If the source cannot be deleted, the new copy is taken back so that the entry does not end
    // up in both places.
    if (::unlink(source.c_str()) != 0) {
        ::unlink(target.c_str());
        return false;
    }
    return true;
}

bool replaceFile(const std::string& sourceText, const std::string& targetText)
{
    const auto source = detail::hostEntryPath(sourceText);
    const auto target = detail::hostEntryPath(targetText);
    if (!source || !target)
        return false;
    // Within one file system rename swaps the target in a single step, so other processes see
    // either the old or the new file. The copy used across file systems has no such guarantee.
    if (std::rename(source->c_str(), target->c_str()) == 0)
        return true;
    if (errno != EXDEV || !copyHostFile(*source, *target, false))
        return false;
    // A false result here means the target already has the new content but the source could not be
    // deleted.
    return ::unlink(source->c_str()) == 0;
}

bool copyFile(const std::string& sourceText, const std::string& targetText, bool failIfExists)
{
    const auto source = detail::hostEntryPath(sourceText);
    const auto target = detail::hostEntryPath(targetText);
    return source && target && copyHostFile(*source, *target, failIfExists);
}

bool copyFileToHostPath(const std::string& sourceText, const std::string& targetHostPath, bool failIfExists)
{
    const auto source = detail::hostEntryPath(sourceText);
    return source && copyHostFile(*source, targetHostPath, failIfExists);
}

} // namespace zel::os
