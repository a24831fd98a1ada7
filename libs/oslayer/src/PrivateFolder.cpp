#include "oslayer/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zel::os {

bool makePrivateFolder(const std::string& hostPath)
{
    return !hostPath.empty() && ::mkdir(hostPath.c_str(), 0700) == 0;
}

bool isFolderOfCurrentUser(const std::string& hostPath)
{
    struct stat info {};
    return ::lstat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

} // namespace zel::os
