#pragma once

#include "anyrpc/value.h"

#include <vector>

namespace anyrpc {

// Builds a Value from handler events. The root holds the result once the event source is done;
// the caller moves it out. Strings sent with copy false stay references into the source's buffer.
class Document : public Handler {
public:
    Document() = default;

    Value& getValue() { return root_; }
    // With the conversion on, arrays of ["AnyRpcDateTime", text] and ["AnyRpcBase64", text]
    // become a dateTime and binary.
    void setTypeNameConversion(bool on) { typeNameConversion_ = on; }

    void startDocument() override;
    void endDocument() override;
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
    void startArray() override;
    void arraySeparator() override;
    void endArray(std::size_t count) override;

private:
    Value& emptySlot();
    Value& top();
    void convertTypeName(Value& array);

    Value root_;
    std::vector<Value*> stack_;
    bool typeNameConversion_ = true;
};

// "YYYYMMDDTHH:MM:SS" read as local time; false when the text is not of that form.
bool parseIsoDateTime(const char* text, std::size_t length, std::int64_t& seconds);

} // namespace anyrpc
