#pragma once

#include "anyrpc/handler.h"
#include "anyrpc/stream.h"

namespace anyrpc {

// Writes XML-RPC value text for handler events; values are written with Value::traverse(writer).
class XmlWriter : public Handler {
public:
    explicit XmlWriter(Stream& stream)
        : stream_(stream) {}

    void nullValue() override;
    void boolTrue() override;
    void boolFalse() override;
    void dateTime(std::int64_t seconds) override;
    void stringValue(const char* text, std::size_t length, bool copy) override;
    void binaryValue(const unsigned char* data, std::size_t length, bool copy) override;
    void int32Value(std::int32_t value) override;
    void uint32Value(std::uint32_t value) override;
    void int64Value(std::int64_t value) override;
    void uint64Value(std::uint64_t value) override;
    void doubleValue(double value) override;
    void startMap() override;
    void mapKey(const char* text, std::size_t length, bool copy) override;
    void mapSeparator() override;
    void endMap(std::size_t count) override;
    void startArrayCounted(std::size_t count) override;
    void arraySeparator() override {}
    void endArray(std::size_t count) override;

private:
    void escaped(const char* text, std::size_t length);

    Stream& stream_;
};

// The digits the writer uses for a double: the shortest fixed-notation text that reads back as
// the same value; zero and NaN give "0". An infinite value fails (-32419).
std::string formatDouble(double value);

} // namespace anyrpc
