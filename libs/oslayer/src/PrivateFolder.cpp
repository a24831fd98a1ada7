/*
 * Creates folders and files that only the current user can open, and checks who owns a folder.
 */
#include "oslayer/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace zel::os {

bool makePrivateFolder(const std::string& hostPath)
{
    // mkdir fails on a path that exists, so true means that this call made the folder.
    return !hostPath.empty() && ::mkdir(hostPath.c_str(), 0700) == 0;
}

bool isFolderOfCurrentUser(const std::string& hostPath)
{
    struct stat info {};
    return ::lstat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

bool writePrivateFile(const std::string& hostPath, const std::string& bytes)
{
    if (hostPath.empty())
        return false;
    // Written next to the target, so the rename stays within one folder and readers see either the
    // old content or the complete new one.
    std::string temporary = hostPath + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data()); // mkstemp creates 0600
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted before writing anything: the same bytes are tried again. A short write goes
        // on from `done`.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    // The calls stand before "&& ok" so that they run after a failed write too; otherwise the
    // descriptor would stay open.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), hostPath.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

} // namespace zel::os
