/*
 * Shows a window of another storage as a storage of its own, with position zero at m_start. The
 * inner storage keeps the real position; tell and seek convert between the two scales, and reads
 * stop at the end of the window. A length of zero means the window has no upper limit.
 */
#include "gp/RangeLimitingStorage.h"

namespace ZEL::GP {

RangeLimitingStorage::~RangeLimitingStorage() { release(); }

// The end position counts as inside: start 100 and length 50 accept 100 to 150, so a reader that
// has consumed everything can still ask where it is. Subtracting m_start first avoids an overflow
// of start plus length.
bool RangeLimitingStorage::insideWindow(std::int64_t innerPosition) const
{
    if (innerPosition < 0 || std::uint64_t(innerPosition) < m_start)
        return false;
    return m_length == 0 || std::uint64_t(innerPosition) - m_start <= m_length;
}

// The inner storage must already stand inside the window, as it is not moved there. With owns set,
// a failed open deletes it, so the caller must not use the pointer afterwards.
bool RangeLimitingStorage::open(std::uint64_t start, std::uint64_t length, IStorage* storage, bool owns)
{
    release();
    m_ownsInner = owns;
    m_inner = storage;
    m_start = start;
    m_length = length;
    if (storage && insideWindow(storage->tell())) {
        m_mode = storage->mode();
        m_state = StateOk;
        return true;
    }
    release();
    return false;
}

void RangeLimitingStorage::release()
{
    if (m_ownsInner)
        delete m_inner;
    m_inner = nullptr;
    m_ownsInner = false;
    m_start = m_length = 0;
    m_mode = OpenModeNone;
    m_state = StateClosed;
}

std::uint64_t RangeLimitingStorage::read(void* buffer, std::uint64_t n)
{
    if (!isUsable() || !m_inner)
        return 0;
    if (m_length != 0) {
        std::int64_t at = m_inner->tell();
        if (!insideWindow(at))
            return 0;
        // With start 100, length 50 and the inner position at 140, 10 bytes are left.
        std::uint64_t left = m_start + m_length - std::uint64_t(at);
        if (n > left)
            n = left;
        if (n == 0)
            return 0;
    }
    return m_inner->read(buffer, n);
}

std::uint64_t RangeLimitingStorage::write(const void* buffer, std::uint64_t n)
{
    if (!isUsable() || !m_inner)
        return 0;
    return m_inner->write(buffer, n);
}

std::int64_t RangeLimitingStorage::tell()
{
    if (!m_inner)
        return -1;
    std::int64_t at = m_inner->tell();
    if (!insideWindow(at))
        return -1;
    return at - std::int64_t(m_start);
}

void RangeLimitingStorage::seek(std::int64_t offset, std::int32_t origin)
{
    if (!m_inner)
        return;
    if (offset < 0 && (origin == SeekBegin || origin == SeekEnd)) {
        m_state = StateError;
        return;
    }
    switch (origin) {
    case SeekBegin: m_inner->seek(std::int64_t(m_start) + offset, SeekBegin); break;
    case SeekCurrent: m_inner->seek(offset, SeekCurrent); break;
    case SeekEnd:
        if (m_length == 0) {
            m_inner->seek(offset, SeekEnd);
            break;
        }
        if (std::uint64_t(offset) > m_length) {
            m_state = StateError;
            return;
        }
        // The offset counts back from the window's end: 10 in the window from 100 to 150 moves the
        // inner storage to 140. This is why negative offsets are refused above.
        m_inner->seek(std::int64_t(m_start + m_length) - offset, SeekBegin);
        break;
    default: return;
    }
    std::int32_t innerState = m_inner->state();
    if (innerState != StateOk) {
        m_state = innerState;
        return;
    }
    // A relative move can leave the window, which shows only once the inner storage has moved. The
    // inner position is not restored in that case.
    std::int64_t at = m_inner->tell();
    if (!insideWindow(at))
        m_state = StateError;
    else if (m_length != 0 && std::uint64_t(at) == m_start + m_length)
        m_state = StateEndOfFile;
    else
        m_state = StateOk;
}

} // namespace ZEL::GP
