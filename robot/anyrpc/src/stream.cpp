/*
 * Provides the character streams that readers and writers work on. The in-situ stream reads and
 * rewrites one caller-owned buffer: src_ runs ahead, and decoded output goes to dst_ behind it,
 * between putBegin and putEnd. The write streams collect output, one in a single string and one in
 * a chain of growing segments, and hand it back piece by piece through getBuffer.
 */
#include "anyrpc/stream.h"

#include <algorithm>
#include <cstring>

namespace anyrpc {

void Stream::put(const char* text) { put(text, std::strlen(text)); }

InSituStringStream::InSituStringStream(char* buffer, std::size_t length, bool inSitu, bool copy)
    : begin_(buffer)
    , src_(buffer)
    , end_(buffer + length)
    , inSitu_(inSitu)
    , copy_(copy)
{
}

char InSituStringStream::getAndClear()
{
    // The end of the buffer also yields 0, so a caller can't tell it from a stored zero byte by
    // the result alone.
    if (src_ >= end_)
        return 0;
    const char c = *src_;
    *src_++ = 0;
    return c;
}

std::size_t InSituStringStream::read(char* buffer, std::size_t length)
{
    const std::size_t n = std::min<std::size_t>(length, static_cast<std::size_t>(end_ - src_));
    std::memcpy(buffer, src_, n);
    src_ += n;
    return n;
}

void InSituStringStream::requirePutBegin() const
{
    if (!dst_)
        throw AnyRpcException(AnyRpcErrorIllegalCall, "PutBegin was not called");
}

std::size_t InSituStringStream::skip(std::size_t length)
{
    requirePutBegin();
    const std::size_t n = std::min<std::size_t>(length, static_cast<std::size_t>(end_ - src_));
    // Both pointers move by the same amount and no bytes are copied, so the skipped range counts
    // as output just as it stands.
    src_ += n;
    dst_ += n;
    return n;
}

char* InSituStringStream::putBegin()
{
    // Output starts at the read position, so a character has to be read before one can be put.
    dstBegin_ = dst_ = src_;
    return dst_;
}

void InSituStringStream::put(char c)
{
    requirePutBegin();
    // A put must stay behind the read position, or it would overwrite input not yet read.
    if (dst_ >= src_)
        throw AnyRpcException(AnyRpcErrorBufferOverrun, numbered("Buffer overrun, src_=", src_ - begin_));
    *dst_++ = c;
}

void InSituStringStream::put(const char* data, std::size_t length)
{
    requirePutBegin();
    if (dst_ + length > src_)
        throw AnyRpcException(AnyRpcErrorBufferOverrun, "Dst will overrun src: dst_=" + std::to_string(dst_ - begin_) + ", src_=" + std::to_string(src_ - begin_) + ", len=" + std::to_string(length));
    std::memmove(dst_, data, length);
    dst_ += length;
}

std::size_t InSituStringStream::putEnd()
{
    requirePutBegin();
    const std::size_t n = static_cast<std::size_t>(dst_ - dstBegin_);
    // Null pointers make a later put throw until putBegin is called again. No terminator is
    // written here; that is left to the caller.
    dst_ = dstBegin_ = nullptr;
    return n;
}

const char* WriteStringStream::getBuffer(std::size_t position, std::size_t& length)
{
    if (position >= text_.size()) {
        length = 0;
        return nullptr;
    }
    length = text_.size() - position;
    return text_.data() + position;
}

WriteSegmentedStream::WriteSegmentedStream(std::size_t maximumSegmentSize)
    : maximum_(maximumSegmentSize)
    , nextSize_(std::min<std::size_t>(2048, maximumSegmentSize))
{
    // The first segment is the built-in buffer, marked as not owned. Capacities are one below the
    // real size, which leaves room for the zero that getBuffer writes.
    segments_.push_back({inner_, sizeof inner_ - 1, 0, false});
}

WriteSegmentedStream::~WriteSegmentedStream()
{
    for (const Segment& segment : segments_)
        if (segment.owned)
            delete[] segment.buffer;
}

void WriteSegmentedStream::addSegment()
{
    segments_.push_back({new char[nextSize_], nextSize_ - 1, 0, true});
    // Sizes double from 2048 to 4096 and onward until maximum_ caps them.
    nextSize_ = std::min(nextSize_ * 2, maximum_);
}

void WriteSegmentedStream::put(const char* data, std::size_t length)
{
    while (length > 0) {
        Segment* last = &segments_.back();
        if (last->used == last->capacity) {
            addSegment();
            // Fetched again because push_back may have moved the segments.
            last = &segments_.back();
        }
        const std::size_t n = std::min(length, last->capacity - last->used);
        std::memcpy(last->buffer + last->used, data, n);
        last->used += n;
        total_ += n;
        data += n;
        length -= n;
    }
}

const char* WriteSegmentedStream::getBuffer(std::size_t position, std::size_t& length)
{
    length = 0;
    if (position >= total_)
        return nullptr;
    std::size_t start = 0;
    for (Segment& segment : segments_) {
        if (position < start + segment.used) {
            segment.buffer[segment.used] = 0;
            // The length covers just the rest of this segment. To read everything, a caller adds
            // it to position and calls again until null comes back.
            length = segment.used - (position - start);
            return segment.buffer + (position - start);
        }
        start += segment.used;
    }
    return nullptr;
}

void WriteSegmentedStream::clear()
{
    // Starts at 1 because segment 0 is the built-in buffer, which must not be deleted.
    for (std::size_t i = 1; i < segments_.size(); ++i)
        delete[] segments_[i].buffer;
    segments_.resize(1);
    segments_[0].used = 0;
    nextSize_ = std::min<std::size_t>(2048, maximum_);
    total_ = 0;
}

std::string WriteSegmentedStream::str() const
{
    std::string joined;
    joined.reserve(total_);
    for (const Segment& segment : segments_)
        joined.append(segment.buffer, segment.used);
    return joined;
}

} // namespace anyrpc
