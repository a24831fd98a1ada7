/*
 * Carries lines from one producer thread to one consumer through linked byte segments, using
 * atomics instead of locks. The producer fills reserved room and then publishes the new end of the
 * segment, so the consumer sees whole lines only. Segments read to their end go back to the
 * producer through the spare slots. Each side keeps its position in plain members, so two
 * producers or two consumers at once would corrupt it.
 */
#include "logging/LogLineBuffer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace zel::cloud::client {

struct LogLineBuffer::Segment {
    explicit Segment(std::size_t bytes)
        : capacity(bytes)
        , data(new char[bytes])
    {
    }

    // Written by the producer only, on a cache line of its own: the bytes of whole lines so far.
    alignas(64) std::atomic<std::size_t> published{0};
    // Set by the producer once it writes no more into this segment.
    alignas(64) std::atomic<Segment*> next{nullptr};
    const std::size_t capacity;
    const std::unique_ptr<char[]> data;
};

LogLineBuffer::LogLineBuffer()
    : m_writeSegment(new Segment(kSegmentBytes))
    , m_readSegment(m_writeSegment)
{
}

LogLineBuffer::~LogLineBuffer()
{
    // Segments before the read segment were already recycled or deleted, so the chain and the
    // spares together free each one once. Neither side may still be using the buffer.
    for (Segment* segment = m_readSegment; segment;) {
        Segment* next = segment->next.load();
        delete segment;
        segment = next;
    }
    for (auto& spare : m_spares)
        delete spare.load();
}

char* LogLineBuffer::reserve(std::size_t size)
{
    const std::size_t needed = kHeader + size;
    // A line never spans two segments. With 65,450 of 65,536 bytes used, 86 are left; a 100-byte
    // line needs 112 with its header, so it opens the next segment.
    if (m_writeSegment->capacity - m_writePosition < needed) {
        Segment* next = takeSegment(needed);
        // From this store on the consumer may recycle or delete the old segment, so the producer
        // must not touch it again.
        m_writeSegment->next.store(next, std::memory_order_release);
        m_writeSegment = next;
        m_writePosition = 0;
    }
    return m_writeSegment->data.get() + m_writePosition + kHeader;
}

void LogLineBuffer::commit(std::size_t size, std::int64_t stamp)
{
    char* header = m_writeSegment->data.get() + m_writePosition;
    const auto length = static_cast<std::uint32_t>(size);
    // Lines start at any byte offset, so the header fields are copied instead of being accessed
    // through typed pointers.
    std::memcpy(header, &length, sizeof length);
    std::memcpy(header + sizeof length, &stamp, sizeof stamp);
    m_writePosition += kHeader + size;
    m_writeSegment->published.store(m_writePosition, std::memory_order_release);
}

void LogLineBuffer::close()
{
    m_closed.store(true, std::memory_order_release);
}

LogLineBuffer::Segment* LogLineBuffer::takeSegment(std::size_t bytes)
{
    for (auto& spare : m_spares) {
        if (!spare.load(std::memory_order_relaxed))
            continue;
        // The acquire pairs with the release in recycle, so the reset counters are seen along with
        // the segment.
        if (Segment* segment = spare.exchange(nullptr, std::memory_order_acquire)) {
            if (segment->capacity >= bytes)
                return segment;
            delete segment;
        }
    }
    return new Segment(std::max(bytes, kSegmentBytes));
}

void LogLineBuffer::recycle(Segment* segment)
{
    // Only segments of the standard size are kept; one made for an oversized line is freed, so it
    // does not hold its memory.
    if (segment->capacity == kSegmentBytes) {
        segment->published.store(0, std::memory_order_relaxed);
        segment->next.store(nullptr, std::memory_order_relaxed);
        for (auto& spare : m_spares) {
            Segment* empty = nullptr;
            if (!spare.load(std::memory_order_relaxed)
                && spare.compare_exchange_strong(empty, segment, std::memory_order_release))
                return;
        }
    }
    delete segment;
}

bool LogLineBuffer::peek(Line& line)
{
    for (;;) {
        if (m_readPosition >= m_knownPublished)
            m_knownPublished = m_readSegment->published.load(std::memory_order_acquire);
        if (m_readPosition < m_knownPublished) {
            const char* header = m_readSegment->data.get() + m_readPosition;
            std::uint32_t length = 0;
            std::memcpy(&length, header, sizeof length);
            std::memcpy(&line.stamp, header + sizeof length, sizeof line.stamp);
            line.data = header + kHeader;
            line.size = length;
            return true;
        }
        Segment* next = m_readSegment->next.load(std::memory_order_acquire);
        if (!next)
            return false;
        // Lines committed before the producer moved on are visible now.
        m_knownPublished = m_readSegment->published.load(std::memory_order_acquire);
        // Without this second look a line could be lost: published reads 200, the producer commits
        // up to 312 and links a new segment, and only then is next read.
        if (m_readPosition < m_knownPublished)
            continue;
        recycle(m_readSegment);
        m_readSegment = next;
        m_readPosition = 0;
        m_knownPublished = 0;
    }
}

void LogLineBuffer::pop()
{
    // The length comes from the header at the read position, so a successful peek must come first.
    std::uint32_t length = 0;
    std::memcpy(&length, m_readSegment->data.get() + m_readPosition, sizeof length);
    m_readPosition += kHeader + length;
}

bool LogLineBuffer::finished()
{
    // Closed is read before the buffer is checked. The other way round, a line committed just
    // before close could be missed.
    if (!m_closed.load(std::memory_order_acquire))
        return false;
    Line line;
    return !peek(line);
}

} // namespace zel::cloud::client
