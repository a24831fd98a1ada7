/*
 * Directs a stream to a plain file or, when a file path has a subPath, to an item inside a
 * container.
 */
#include "gp/FileStream.h"

namespace ZEL::GP {

FileStream::~FileStream() { close(); }

bool FileStream::open(const Path& path, std::int32_t mode, std::int32_t lock)
{
    close();
    if (path.kind != Path::Kind::File || path.subPath.empty()) {
        setStorage(&m_file);
        return m_file.open(path, mode, lock);
    }
    if (!m_item.open(path, mode, lock))
        return false;
    // Switched only after success; otherwise the plain file storage set by close() stays current.
    setStorage(&m_item);
    return true;
}

void FileStream::close()
{
    if (!m_item.isOpen())
        m_file.close();
    else
        m_item.close();
    setStorage(&m_file);
}

} // namespace ZEL::GP
