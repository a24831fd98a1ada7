/*
 * Picks a folder for local sockets that belongs to the current user and is closed to others: the
 * session's runtime folder if it qualifies, otherwise "run" below the system root.
 */
#include "oslayer/LocalSockets.h"

#include "oslayer/SystemRoot.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::os {

namespace {

bool isPrivateFolder(const std::string& path)
{
    // lstat makes a link fail the test, even one to a suitable folder.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

std::string localSocketFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && isPrivateFolder(runtime))
        return runtime;
    const std::string run = systemRoot() + "/run";
    makeHostFolders(run, 0700);
    ::chmod(run.c_str(), 0700);
    // Empty text means no suitable folder, and localSocketPath() passes it on instead of building
    // "/name".
    return isPrivateFolder(run) ? run : std::string();
}

std::string localSocketPath(const std::string& name)
{
    const std::string folder = localSocketFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

} // namespace zel::os
