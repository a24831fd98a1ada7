#pragma once

#include <cstddef>
#include <cstdint>

namespace anyrpc {

// The event interface through which reader, document, traversal and writer meet.
// copy: true when the receiver must copy the bytes, false when it may keep a reference.
class Handler {
public:
    virtual ~Handler() = default;
    virtual void startDocument() {}
    virtual void endDocument() {}
    virtual void nullValue() = 0;
    virtual void boolTrue() = 0;
    virtual void boolFalse() = 0;
    virtual void dateTime(std::int64_t seconds) = 0;
    virtual void stringValue(const char* text, std::size_t length, bool copy) = 0;
    virtual void binaryValue(const unsigned char* data, std::size_t length, bool copy) = 0;
    virtual void int32Value(std::int32_t value) = 0;
    virtual void uint32Value(std::uint32_t value) = 0;
    virtual void int64Value(std::int64_t value) = 0;
    virtual void uint64Value(std::uint64_t value) = 0;
    virtual void floatValue(float value) { doubleValue(value); }
    virtual void doubleValue(double value) = 0;
    virtual void startMapCounted(std::size_t) { startMap(); }
    virtual void startMap();
    virtual void mapKey(const char* text, std::size_t length, bool copy) = 0;
    virtual void mapSeparator() {}
    virtual void endMap(std::size_t count) = 0;
    virtual void startArrayCounted(std::size_t) { startArray(); }
    virtual void startArray();
    virtual void arraySeparator() {}
    virtual void endArray(std::size_t count) = 0;
};

} // namespace anyrpc
