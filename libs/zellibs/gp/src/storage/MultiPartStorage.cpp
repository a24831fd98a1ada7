/*
 * Presents a row of parts as one continuous stream. The index of the current part and the offset
 * at which it starts form the shared cursor, while each part keeps the position inside itself.
 * Reads and writes use up the room in one part, then selectPart moves to the next and opens it
 * through openPart if its slot is empty. Sizes come from the parts themselves, which are flushed
 * first while m_dirty is set.
 */
#include "gp/MultiPartStorage.h"

#include "gp/FileStorage.h"

#include <algorithm>

namespace ZEL::GP {

template <class P>
MultiPartStorage<P>::~MultiPartStorage()
{
    // The concrete form closes first; this frees whatever slots remain.
    m_parts.clear();
}

template <class P>
void MultiPartStorage<P>::storePart(std::int32_t i, std::unique_ptr<P> part)
{
    // Growing the list can leave empty slots before i; partOffset counts those as zero bytes.
    if (i >= partCount())
        setPartCount(i + 1);
    m_parts[std::size_t(i)] = std::move(part);
    m_current = i;
    m_currentStart = std::int64_t(partOffset(i));
}

// Makes part i current and rewinds it to its own start. An empty slot is opened on demand. The
// last failing branch leaves m_state alone, so callers in read, write and seek follow a false
// result with loseCurrentPart.
template <class P>
bool MultiPartStorage<P>::selectPart(std::int32_t i)
{
    if (i >= 0 && i < partCount()) {
        m_current = 0;
        m_currentStart = 0;
        if (!slot(i)) {
            if (!openPart(i) || !slot(i)) {
                m_parts[std::size_t(i)].reset();
                m_current = 0;
                m_currentStart = 0;
                m_state = StateError;
                return false;
            }
            m_current = i;
            m_currentStart = std::int64_t(partOffset(i));
            slot(i)->seek(std::int64_t(0), SeekBegin);
            return true;
        }
        m_current = i;
        m_currentStart = std::int64_t(partOffset(i));
        slot(i)->seek(std::int64_t(0), SeekBegin);
        return slot(i)->isUsable();
    }
    // An index past the last slot means a new part, which only a writable storage may add, and
    // openPart must have filled the slot by the time it is checked.
    if (i < 0 || !isWritable() || !openPart(i) || !slot(i))
        return false;
    m_current = i;
    m_currentStart = std::int64_t(partOffset(i));
    slot(i)->seek(std::int64_t(0), SeekBegin);
    return true;
}

template <class P>
std::uint64_t MultiPartStorage<P>::read(void* buffer, std::uint64_t n)
{
    if (!isUsable())
        return 0;
    if ((m_current < 0 || !slot(m_current)) && !selectPart(m_current < 0 ? 0 : m_current)) {
        loseCurrentPart();
        return 0;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint64_t total = 0;
    while (m_current < partCount()) {
        P* part = slot(m_current);
        std::int64_t at = part->tell();
        std::uint64_t size = partSize(m_current);
        // A failed tell or a position at or past the end counts as no room; without the test the
        // unsigned subtraction would wrap to a huge number.
        std::uint64_t room = at >= 0 && std::uint64_t(at) < size ? size - std::uint64_t(at) : 0;
        std::uint64_t wanted = n - total;
        // The rest of the request fits in this part. With parts of 100 and 50 bytes, position 90
        // and n = 30, the first pass reads 10 below and moves on; the second finds room 50 for the
        // wanted 20 and finishes here.
        if (room >= wanted) {
            std::uint64_t got = part->read(out + total, wanted);
            total += got;
            // Reading exactly to the end of the last part already reports end of file. The same at
            // the end of an earlier part stays StateOk, because more data follows.
            if (got < wanted)
                m_state = StateError;
            else
                m_state = (room == wanted && m_current == partCount() - 1) ? StateEndOfFile : StateOk;
            return total;
        }
        if (room == 0) {
            if (m_current + 1 < partCount()) {
                if (!selectPart(m_current + 1)) {
                    loseCurrentPart();
                    return total;
                }
                continue;
            }
            m_state = StateEndOfFile;
            break;
        }
        std::uint64_t got = part->read(out + total, room);
        total += got;
        if (got < room) {
            m_state = StateError;
            return total;
        }
        if (!selectPart(m_current + 1)) {
            loseCurrentPart();
            break;
        }
    }
    return total;
}

// Fills the current part up to partCapacity and continues in the next one. With a maximum part
// size of 100 and position 90, a write of 30 bytes puts 10 here and 20 into the following part.
template <class P>
std::uint64_t MultiPartStorage<P>::write(const void* buffer, std::uint64_t n)
{
    if (!isUsable())
        return 0;
    if (m_current < 0 && !selectPart(0)) {
        loseCurrentPart();
        return 0;
    }
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::uint64_t total = 0;
    while (total < n && m_current >= 0) {
        if (!slot(m_current)) {
            if (!openPart(m_current) || !slot(m_current)) {
                if (m_current < partCount())
                    m_parts[std::size_t(m_current)].reset();
                m_state = StateError;
                return 0;
            }
            slot(m_current)->seek(std::int64_t(0), SeekBegin);
        }
        P* part = slot(m_current);
        std::int64_t at = part->tell();
        std::uint64_t capacity = partCapacity(m_current);
        std::uint64_t room = at >= 0 && std::uint64_t(at) < capacity ? capacity - std::uint64_t(at) : 0;
        std::uint64_t wanted = n - total;
        if (room == 0) {
            if (!selectPart(m_current + 1)) {
                loseCurrentPart();
                return 0;
            }
            continue;
        }
        std::uint64_t piece = std::min(room, wanted);
        // Set before the bytes go out, so that the next partSize call flushes the part before
        // asking for its size.
        m_dirty = true;
        std::uint64_t put = part->write(in + total, piece);
        total += put;
        // A part that takes fewer bytes than offered ends the write; retrying could loop forever.
        if (put < piece) {
            m_state = StateError;
            return total;
        }
        if (piece == wanted)
            return total;
    }
    if (total > 0) {
        m_dirty = true;
        m_state = StateOk;
    } else {
        m_state = StateError;
    }
    return total;
}

// Adds the part's own position to the offset where the part starts: start 100 and inner position
// 20 give 120. Without a current part the result is -1 and the state becomes StateError.
template <class P>
std::int64_t MultiPartStorage<P>::tell()
{
    if (m_current < 0 || m_current >= partCount()) {
        m_state = StateError;
        return -1;
    }
    P* part = slot(m_current);
    if (!part)
        return 0;
    return part->tell() + m_currentStart;
}

template <class P>
void MultiPartStorage<P>::seek(std::int64_t offset, std::int32_t origin)
{
    std::int64_t target;
    switch (origin) {
    case SeekBegin: target = offset; break;
    // tell can return -1 when no part is current; the move then counts from zero.
    case SeekCurrent: target = std::max<std::int64_t>(tell(), 0) + offset; break;
    // The offset counts back from the end: a total of 150 and an offset of 10 give 140.
    // MemoryStorage uses the opposite sign.
    case SeekEnd: target = std::int64_t(totalSize()) - offset; break;
    default: return;
    }
    if (target < 0) {
        m_state = StateError;
        return;
    }
    if (target == 0) {
        if (!selectPart(0)) {
            loseCurrentPart();
            return;
        }
    } else {
        std::uint64_t sum = 0;
        // Walks from the first part and opens each one to learn its size. A target on a boundary
        // stays in the earlier part: with parts of 100 and 50 bytes, target 100 lands at the end
        // of part 0, and the next read finds no room there and moves on.
        for (std::int32_t i = 0;; ++i) {
            if (i >= partCount()) {
                if (!isWritable()) {
                    loseCurrentPart();
                    return;
                }
                setPartCount(i + 1);
            }
            if (!slot(i) && (!openPart(i) || !slot(i))) {
                m_parts[std::size_t(i)].reset();
                loseCurrentPart();
                return;
            }
            std::uint64_t size = partSize(i);
            // A newly added part is empty, so a target beyond the existing data stops here;
            // otherwise a writable storage would go on adding parts without end.
            if (size == 0) {
                loseCurrentPart();
                return;
            }
            sum += size;
            if (sum >= std::uint64_t(target)) {
                m_current = i;
                m_currentStart = std::int64_t(sum - size);
                // The part needs its own scale: target 120 in a part that starts at 100 becomes
                // 20.
                slot(i)->seek(target - m_currentStart, SeekBegin);
                break;
            }
        }
    }
    if (!slot(m_current)->isUsable())
        m_state = StateError;
    else if (m_state == StateClosed || m_state == StateError)
        m_state = StateOk;
}

// Destroys the part but keeps its slot, so the indexes of the other parts do not shift.
template <class P>
void MultiPartStorage<P>::closePart(std::int32_t i)
{
    if (i >= 0 && i < partCount())
        m_parts[std::size_t(i)].reset();
}

template <class P>
void MultiPartStorage<P>::close()
{
    for (std::int32_t i = 0; i < partCount(); ++i)
        closePart(i);
    m_parts.clear();
    m_current = -1;
    m_currentStart = 0;
    m_mode = OpenModeNone;
    m_state = StateClosed;
}

template <class P>
std::uint64_t MultiPartStorage<P>::totalSize()
{
    std::uint64_t sum = 0;
    for (std::int32_t i = 0; i < partCount(); ++i)
        sum += partSize(i);
    // The loop has just flushed every open part, so the flag can be cleared. partOffset visits
    // only the parts before n and must therefore leave it set.
    m_dirty = false;
    return sum;
}

template <class P>
std::uint64_t MultiPartStorage<P>::partOffset(std::int32_t n)
{
    std::uint64_t sum = 0;
    for (std::int32_t i = 0; i < n && i < partCount(); ++i)
        sum += partSize(i);
    return sum;
}

// A writable part may grow to the maximum size, while a read-only one ends where its data ends.
template <class P>
std::uint64_t MultiPartStorage<P>::partCapacity(std::int32_t i)
{
    return isWritable() ? m_maxPartSize : partSize(i);
}

template <class P>
std::uint64_t MultiPartStorage<P>::partSize(std::int32_t i)
{
    P* part = slot(i);
    if (!part)
        return 0;
    // Bytes still held back by the part would otherwise be left out of its size, and the offsets
    // of later parts would be too low.
    if (m_dirty)
        part->flush();
    return part->size();
}

// The template bodies live in this source, so a part type has to be instantiated here or its users
// fail to link.
template class MultiPartStorage<FileStorage>;

} // namespace ZEL::GP
