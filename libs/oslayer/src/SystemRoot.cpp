/*
 * Finds the folder that holds the system's data and creates it when asked for a path. A configured
 * root wins over the XDG data folder, then the home folder, then /tmp; an empty variable counts as
 * unset. The environment is read on each call, and the path is returned even if its folders could
 * not be made.
 */
#include "oslayer/SystemRoot.h"

#include "HostEntry.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace zel::os {

bool makeHostFolders(const std::string& hostPath, unsigned mode)
{
    if (hostPath.empty())
        return false;
    struct stat existing {};
    if (::stat(hostPath.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return true; // the common case: one look, no creation attempts
    // Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b".
    for (std::size_t pos = hostPath.find('/', 1);; pos = hostPath.find('/', pos + 1)) {
        const std::string prefix = hostPath.substr(0, pos);
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        if (pos == std::string::npos)
            break;
    }
    // EEXIST also comes from a plain file of that name, so the end result is checked.
    struct stat info {};
    return ::stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace detail {

std::string systemRootText()
{
    std::string root;
    if (const char* configured = std::getenv("ZEL_SYSTEM_ROOT"); configured && *configured) {
        root = configured;
    } else if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        root = std::string(data) + "/velmora-system";
    } else {
        const char* home = std::getenv("HOME");
        root = std::string(home && *home ? home : "/tmp") + "/.local/share/velmora-system";
    }
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

} // namespace detail

std::string systemRoot()
{
    std::string root = detail::systemRootText();
    makeHostFolders(root, 0700);
    return root;
}

std::string systemRootPath(const std::string& relative)
{
    const std::string path = systemRoot() + "/" + relative;
    const auto slash = path.rfind('/');
    makeHostFolders(path.substr(0, slash));
    return path;
}

} // namespace zel::os
