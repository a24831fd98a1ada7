#pragma once

#include "anyrpc/error.h"

#include <cstddef>
#include <string>
#include <vector>

namespace anyrpc {

// The byte stream the reader reads from and the writer writes to.
class Stream {
public:
    virtual ~Stream() = default;
    virtual bool isInSitu() const { return false; }
    virtual bool shouldCopyStrings() const { return true; }
    virtual bool eof() { return true; }
    virtual char peek() { return 0; }
    virtual char get() { return 0; }
    virtual char getAndClear() { return get(); }
    virtual std::size_t read(char*, std::size_t) { return 0; }
    virtual std::size_t skip(std::size_t) { return 0; }
    virtual char* putBegin() { return nullptr; }
    virtual void put(const char*, std::size_t) {}
    virtual void put(const std::string& text) { put(text.data(), text.size()); }
    virtual void put(const char* text);
    virtual void put(char) {}
    virtual std::size_t putEnd() { return 0; }
    virtual std::size_t tell() const { return 0; }
    virtual void flush() {}
};

// A write stream whose bytes can be handed to a socket without joining them.
class WriteBufferedStream : public Stream {
public:
    // The contiguous written bytes from position on; nullptr and 0 past the end.
    virtual const char* getBuffer(std::size_t position, std::size_t& length) = 0;
    virtual std::size_t length() const = 0;
    virtual void clear() = 0;
};

// Reads a caller's buffer and, in situ, lets the reader write decoded text over it.
class InSituStringStream : public Stream {
public:
    InSituStringStream(char* buffer, std::size_t length, bool inSitu = true, bool copy = false);

    bool isInSitu() const override { return inSitu_; }
    bool shouldCopyStrings() const override { return copy_; }
    bool eof() override { return src_ >= end_; }
    char peek() override { return src_ < end_ ? *src_ : 0; }
    char get() override { return src_ < end_ ? *src_++ : 0; }
    char getAndClear() override;
    std::size_t read(char* buffer, std::size_t length) override;
    std::size_t skip(std::size_t length) override;
    char* putBegin() override;
    void put(const char* data, std::size_t length) override;
    void put(const std::string& text) override { put(text.data(), text.size()); }
    void put(const char* text) override { Stream::put(text); }
    void put(char c) override;
    std::size_t putEnd() override;
    std::size_t tell() const override { return static_cast<std::size_t>(src_ - begin_); }

private:
    void requirePutBegin() const;

    char* begin_;
    char* src_;
    char* end_;
    char* dstBegin_ = nullptr;
    char* dst_ = nullptr;
    bool inSitu_;
    bool copy_;
};

// Appends to one growable string.
class WriteStringStream : public WriteBufferedStream {
public:
    using Stream::put;
    void put(const char* data, std::size_t length) override { text_.append(data, length); }
    void put(const std::string& text) override { text_ += text; }
    void put(char c) override { text_ += c; }
    const char* getBuffer(std::size_t position, std::size_t& length) override;
    std::size_t length() const override { return text_.size(); }
    void clear() override { text_.clear(); }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

// Appends into a chain of segments (1023, 2047, 4095 ... up to maximum - 1 bytes), so that a large
// response never moves and is sent segment by segment.
class WriteSegmentedStream : public WriteBufferedStream {
public:
    explicit WriteSegmentedStream(std::size_t maximumSegmentSize = 65536);
    ~WriteSegmentedStream() override;
    WriteSegmentedStream(const WriteSegmentedStream&) = delete;
    WriteSegmentedStream& operator=(const WriteSegmentedStream&) = delete;

    using Stream::put;
    void put(const char* data, std::size_t length) override;
    void put(const std::string& text) override { put(text.data(), text.size()); }
    void put(char c) override { put(&c, 1); }
    const char* getBuffer(std::size_t position, std::size_t& length) override;
    std::size_t length() const override { return total_; }
    void clear() override;

    struct Segment {
        char* buffer;
        std::size_t capacity;
        std::size_t used;
        bool owned;
    };
    const std::vector<Segment>& segments() const { return segments_; }
    // Everything written, joined (for tests and small responses).
    std::string str() const;

private:
    void addSegment();

    char inner_[1024];
    std::vector<Segment> segments_;
    std::size_t maximum_;
    std::size_t nextSize_;
    std::size_t total_ = 0;
};

} // namespace anyrpc
