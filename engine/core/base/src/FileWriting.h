#pragma once

#include <gp/FileStream.h>
#include <gp/FileType.h>
#include <gp/Path.h>

namespace ZEL::PX3 {

// Opens a file for writing anew, creating its missing folders first; a path without a file type
// counts as any file.
inline bool openForWriting(ZEL::GP::FileStream& stream, const ZEL::GP::Path& path)
{
    ZEL::GP::Path file = path;
    if (file.fileType == nullptr)
        file.setFileType(ZEL::GP::FileType::byIndex(0));
    file.createDirectories(true);
    return stream.open(file, ZEL::GP::OpenWrite, ZEL::GP::LockNone);
}

} // namespace ZEL::PX3
