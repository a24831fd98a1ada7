// Stand-ins for the file operations exists, size and createEmptyFile until the file-operations part
// replaces them; they keep the container hooks that part must call.
#include "gp/ContainerLookup.h"
#include "gp/Path.h"

#include "oslayer/FileHandle.h"
#include "oslayer/HostPath.h"

namespace ZEL::GP {

namespace {

bool openOnHost(zel::os::FileHandle& file, const std::string& text, zel::os::FileHandle::Access access)
{
    auto host = zel::os::toHostPath(text);
    return host && file.open(*host, access);
}

} // namespace

bool Path::exists() const
{
    if (kind == File && !subPath.empty())
        return containerItemExists(*this);
    zel::os::FileHandle file;
    return kind == File && openOnHost(file, fullText, zel::os::FileHandle::Access::Read);
}

std::uint64_t Path::size() const
{
    if (kind == File && !subPath.empty())
        return containerItemSize(*this);
    zel::os::FileHandle file;
    if (!openOnHost(file, fullText, zel::os::FileHandle::Access::Read))
        return 0;
    std::int64_t size = file.size();
    return size < 0 ? 0 : std::uint64_t(size);
}

bool Path::createEmptyFile() const
{
    if (kind != File || !fileType)
        return false;
    if (exists())
        return true;
    zel::os::FileHandle file;
    return openOnHost(file, fullText, zel::os::FileHandle::Access::CreateNew);
}

} // namespace ZEL::GP
