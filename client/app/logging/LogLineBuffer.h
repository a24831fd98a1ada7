#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zel::cloud::client {

// The log lines of one thread on their way to the file writer: one producer (the logging thread)
// appends, one consumer (whoever holds the writer's lock) takes them in order. Lines live in a chain
// of byte segments; a full segment is followed by a recycled or a new one, so the producer never
// waits and never allocates per line, and neither side takes a lock.
class LogLineBuffer {
public:
    struct Line {
        const char* data = nullptr;
        std::size_t size = 0;
        std::int64_t stamp = 0; // the moment of the call, to merge the lines of several threads by it
    };

    LogLineBuffer();
    ~LogLineBuffer();
    LogLineBuffer(const LogLineBuffer&) = delete;
    LogLineBuffer& operator=(const LogLineBuffer&) = delete;

    // Producer: room for a line of up to `size` bytes, valid until commit; asking again before the
    // commit gives room for the larger size.
    char* reserve(std::size_t size);
    // Producer: hands the reserved line (its first `size` bytes) to the consumer.
    void commit(std::size_t size, std::int64_t stamp);
    // Producer: no more lines will come.
    void close();

    // Consumer: the oldest line not yet taken, if any; it stays valid until pop.
    bool peek(Line& line);
    void pop();
    // Consumer: closed and nothing left to take.
    bool finished();

private:
    struct Segment;
    static constexpr std::size_t kHeader = sizeof(std::uint32_t) + sizeof(std::int64_t);
    static constexpr std::size_t kSegmentBytes = 64 * 1024;
    // Enough to take what the writer falls behind in one round without new (page-faulting) memory.
    static constexpr int kSpares = 32;

    Segment* takeSegment(std::size_t bytes);
    void recycle(Segment* segment);

    // Producer side.
    Segment* m_writeSegment;
    std::size_t m_writePosition = 0;
    // Consumer side.
    Segment* m_readSegment;
    std::size_t m_readPosition = 0;
    std::size_t m_knownPublished = 0; // of m_readSegment, so that not every peek reads the producer's line
    // Segments the consumer is done with, for the producer to use again.
    std::atomic<Segment*> m_spares[kSpares] = {};
    std::atomic<bool> m_closed{false};
};

} // namespace zel::cloud::client
