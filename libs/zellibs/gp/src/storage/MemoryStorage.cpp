/*
 * Reads and writes a memory block supplied by the caller, through a position that stays between
 * zero and the block size. Both transfers first cut the request to the bytes left, then copy,
 * advance and update the state. The block is used in place, so it must outlive the storage's use
 * of it.
 */
#include "gp/MemoryStorage.h"

#include <cstring>

namespace ZEL::GP {

bool MemoryStorage::open(std::int32_t mode, void* data, std::uint64_t size)
{
    m_mode = mode;
    m_data = static_cast<std::uint8_t*>(data);
    m_size = size;
    m_position = 0;
    m_state = StateOk;
    return true;
}

// Asking for 10 bytes with 4 left returns 4 and sets StateError, so the caller gets the partial
// data and the error together.
std::uint64_t MemoryStorage::clipToBlock(std::uint64_t n)
{
    if (!isUsable())
        return 0;
    std::uint64_t left = m_size - m_position;
    if (n > left) {
        m_state = StateError;
        n = left;
    }
    return n;
}

void MemoryStorage::markEndIfAtEnd()
{
    // An error set by clipToBlock must survive here, or a shortened transfer would look like a
    // plain end of file.
    if (m_position >= m_size && m_state != StateClosed && m_state != StateError)
        m_state = StateEndOfFile;
}

std::uint64_t MemoryStorage::read(void* buffer, std::uint64_t n)
{
    n = clipToBlock(n);
    if (n)
        std::memcpy(buffer, m_data + m_position, n);
    m_position += n;
    markEndIfAtEnd();
    return n;
}

std::uint64_t MemoryStorage::write(const void* buffer, std::uint64_t n)
{
    n = clipToBlock(n);
    if (n)
        std::memcpy(m_data + m_position, buffer, n);
    m_position += n;
    markEndIfAtEnd();
    return n;
}

std::int64_t MemoryStorage::tell()
{
    return m_state == StateClosed ? -1 : std::int64_t(m_position);
}

void MemoryStorage::seek(std::int64_t offset, std::int32_t origin)
{
    std::int64_t target;
    switch (origin) {
    case SeekBegin: target = offset; break;
    case SeekCurrent: target = std::int64_t(m_position) + offset; break;
    // The offset is added, so it must be zero or negative: size 100 and offset -10 give 90.
    case SeekEnd: target = std::int64_t(m_size) + offset; break;
    default: target = std::int64_t(m_position); break;
    }
    if (target < 0 || std::uint64_t(target) > m_size) {
        m_state = StateError;
        return;
    }
    m_position = std::uint64_t(target);
    m_state = m_position == m_size ? StateEndOfFile : StateOk;
}

} // namespace ZEL::GP
