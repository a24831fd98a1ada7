#include "gp/Path.h"
#include "gp/VolumeInfo.h"

#include "oslayer/Volumes.h"

#include <cstring>

namespace ZEL::GP {

int volumeInformation(const Path& path)
{
    // UNC shares and relative paths have no volume the layer can query.
    const auto name = zel::os::volumeFileSystemName(path.drive + "\\");
    if (!name)
        return 0;
    const struct {
        const char* name;
        int code;
    } codes[] = {{"exFAT", 2}, {"NTFS", 4}, {"UDF", 6}, {"FAT32", 7}};
    for (const auto& entry : codes)
        if (*name == entry.name)
            return entry.code;
    return 0;
}

} // namespace ZEL::GP
