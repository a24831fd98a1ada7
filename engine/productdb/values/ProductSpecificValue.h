#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <string>

namespace ZEL::PX3 {

class SupportsLogging;
namespace JSON {
class Object;
}

// One free named value of a record: a signed 32-bit number or a text.
class ProductSpecificValue {
public:
    enum Type {
        String = 0,
        Number = 1
    };

    ProductSpecificValue() = default;
    static ProductSpecificValue fromNumber(std::int32_t number);
    static ProductSpecificValue fromText(std::string text);

    Type type() const { return m_type; }
    std::int32_t number() const { return m_number; }
    const std::string& text() const { return m_text; }

    // One child of "ProductSpecific": without "type" its text (empty when none) is a String; with
    // type "String" or "Number" (exact case) it needs a text. False, with a warning through `log`,
    // for a typed child without text or an unknown type.
    bool readXml(const xercesc::DOMElement* child, const SupportsLogging& log);
    // The member `name` of the object: a string, or a number that fits 32 bits; else false.
    bool readJson(const JSON::Object& object, const std::string& name);
    // Into the entry's element (a Number carries type="Number"), or as member `name`.
    void writeXml(xercesc::DOMElement* child) const;
    void writeJson(JSON::Object& object, const std::string& name) const;

    friend bool operator==(const ProductSpecificValue& a, const ProductSpecificValue& b);
    friend bool operator!=(const ProductSpecificValue& a, const ProductSpecificValue& b) { return !(a == b); }

private:
    Type m_type = String;
    std::int32_t m_number = 0;
    std::string m_text;
};

} // namespace ZEL::PX3
