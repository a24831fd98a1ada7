/*
 * Opens a container path as a storage limited to the byte range of its innermost content. The
 * container is owned here for as long as the range storage works on it.
 */
#include "gp/FileContainerItemStorage.h"

#include "gp/FileContainerStorage.h"

namespace ZEL::GP {

FileContainerItemStorage::FileContainerItemStorage() = default;

FileContainerItemStorage::~FileContainerItemStorage() { close(); }

bool FileContainerItemStorage::open(const Path& path, std::int32_t mode, std::int32_t lock)
{
    close();
    auto container = std::make_unique<FileContainerStorage>();
    container->setLockKind(lock);
    if (!container->open(path, mode, 0, FileContainerStorage::kUnlimited))
        return false;
    const FileContainerParser* content = container->innermost();
    // Content without bytes counts as a failed open.
    if (content->rangeLength() == 0)
        return false;
    container->seek(std::int64_t(content->rangeOffset()), SeekBegin);
    if (!container->isUsable()
        || !RangeLimitingStorage::open(content->rangeOffset(), content->rangeLength(), container.get(), false))
        return false;
    m_container = std::move(container);
    m_locked = lock != LockNone;
    return true;
}

void FileContainerItemStorage::close()
{
    // The base was opened on a raw pointer to the container, so it lets go before the container is
    // destroyed.
    release();
    m_container.reset();
    m_locked = false;
}

} // namespace ZEL::GP
