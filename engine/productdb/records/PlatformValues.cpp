/*
 * Reads single product-info values that may differ from platform to platform. The JSON overloads
 * all end in one template, which chooses the candidate value and leaves the check of its kind to a
 * take overload, so a new target type needs a take of its own besides its public wrappers. The XML
 * overloads walk the children of one name and convert the text they settle on. When an XML reader
 * returns false its target is untouched, so callers can put a default there first.
 */
#include "productdb/records/PlatformValues.h"

#include "productdb/values/ImageSource.h"
#include "productdb/values/JsonValues.h"
#include "productdb/values/ProductFamilyName.h"
#include "productdb/values/XmlElements.h"

#include <engine/JSON.h>
#include <engine/Requirement.h>
#include <zelxml/Nodes.h>

namespace ZEL::PX3 {

namespace {

// Takes a value of the wanted kind; false for any other kind.
bool take(const JSON::Value& value, std::string& out)
{
    // An empty string is still a string, so it is copied and counts as found.
    const auto* text = std::get_if<std::string>(&value);
    if (text)
        out = *text;
    return text != nullptr;
}

// JSON numbers are held as double, and the signedness of the target chooses the conversion. For
// example, 3000000000 fits std::uint32_t but is refused for std::int32_t.
template <typename Integer>
bool takeNumber(const JSON::Value& value, Integer& out)
{
    const auto* number = std::get_if<double>(&value);
    if (!number)
        return false;
    if constexpr (std::is_signed_v<Integer>)
        return jsonNumberToInt32(*number, out);
    else
        return jsonNumberToUInt32(*number, out);
}

bool take(const JSON::Value& value, std::int32_t& out) { return takeNumber(value, out); }
bool take(const JSON::Value& value, std::uint32_t& out) { return takeNumber(value, out); }

// A plain string is accepted whatever it contains, while an object counts only when readJson takes
// it. A null object pointer is refused before it is dereferenced.
bool take(const JSON::Value& value, ImageSource& out)
{
    if (const auto* text = std::get_if<std::string>(&value)) {
        out.readJsonText(*text);
        return true;
    }
    const auto* object = std::get_if<std::shared_ptr<JSON::Object>>(&value);
    return object && *object && out.readJson(**object);
}

bool take(const JSON::Value& value, ProductFamilyName& out)
{
    const auto* object = std::get_if<std::shared_ptr<JSON::Object>>(&value);
    return object && *object && out.readJson(**object);
}

// Take an array whose first entry is for another platform, whose second is admitted but has a
// number as "Value", and whose third is admitted with "b". A string reader passes over the first
// two and returns "b": an admitted entry of the wrong kind does not end the search.
template <typename T>
bool readValue(const JSON::Value* value, T& out)
{
    if (!value)
        return false;
    const auto* array = std::get_if<std::shared_ptr<JSON::Array>>(value);
    // A value that is not an array has no platform condition and is tried as it stands.
    if (!array)
        return take(*value, out);
    if (!*array)
        return false;
    for (const JSON::Value& element : (*array)->elements) {
        const auto* entry = std::get_if<std::shared_ptr<JSON::Object>>(&element);
        if (!entry || !*entry || !matchesPlatformJson(runningOsVersion(), **entry))
            continue;
        const JSON::Value* entryValue = (*entry)->find("Value");
        if (entryValue && take(*entryValue, out))
            return true;
    }
    return false;
}

template <typename T>
bool readValue(const JSON::Object& object, const std::string& name, T& out)
{
    return readValue(object.find(name), out);
}

} // namespace

bool readPlatformValue(const JSON::Value* member, std::string& out) { return readValue(member, out); }
bool readPlatformValue(const JSON::Value* member, std::int32_t& out) { return readValue(member, out); }
bool readPlatformValue(const JSON::Value* member, std::uint32_t& out) { return readValue(member, out); }
bool readPlatformValue(const JSON::Value* member, ImageSource& out) { return readValue(member, out); }
bool readPlatformValue(const JSON::Value* member, ProductFamilyName& out) { return readValue(member, out); }

bool readPlatformValue(const JSON::Object& object, const std::string& name, std::string& out)
{
    return readValue(object, name, out);
}

bool readPlatformValue(const JSON::Object& object, const std::string& name, std::int32_t& out)
{
    return readValue(object, name, out);
}

bool readPlatformValue(const JSON::Object& object, const std::string& name, std::uint32_t& out)
{
    return readValue(object, name, out);
}

bool readPlatformValue(const JSON::Object& object, const std::string& name, ImageSource& out)
{
    return readValue(object, name, out);
}

bool readPlatformValue(const JSON::Object& object, const std::string& name, ProductFamilyName& out)
{
    return readValue(object, name, out);
}

// With more set to false the siblings are not searched at all, which suits a holder that already
// knows its first child is the only one.
const xercesc::DOMElement* NamedChildren::after(const xercesc::DOMElement* child) const
{
    return more ? nextSiblingElement(child, name) : nullptr;
}

// Nothing has looked past the first child here, so more has to be true. The name is kept as a
// pointer and not copied, so its text must outlive the returned struct.
NamedChildren namedChildren(const xercesc::DOMElement* element, const char* name)
{
    return NamedChildren{firstChildElement(element, name), name, true};
}

bool readPlatformText(const NamedChildren& children, std::string& out)
{
    bool found = false;
    for (const auto* child = children.first; child; child = children.after(child)) {
        if (!admitsRunningSystem(child))
            continue;
        // An admitted child with empty text still replaces the text of an earlier one and counts
        // as found.
        out = elementText(child);
        found = true;
    }
    return found;
}

bool readPlatformValue(const NamedChildren& children, std::string& out)
{
    return readPlatformText(children, out);
}

// Success depends on an admitted child, not on digits in its text, so a child without a number
// gives true and 0. Callers that must reject such text need parseUnsigned instead.
bool readPlatformValue(const NamedChildren& children, std::int32_t& out)
{
    std::string text;
    if (!readPlatformText(children, text))
        return false;
    out = numberOfText(text);
    return true;
}

bool readPlatformValue(const NamedChildren& children, std::uint32_t& out)
{
    std::string text;
    if (!readPlatformText(children, text))
        return false;
    out = unsignedOfText(text);
    return true;
}

// The result tells only that an admitted child exists; what readXml made of its content is not
// reported.
bool readPlatformValue(const NamedChildren& children, ImageSource& out)
{
    const xercesc::DOMElement* picture = children.first;
    while (picture && !admitsRunningSystem(picture))
        picture = children.after(picture);
    if (picture)
        out.readXml(picture);
    return picture != nullptr;
}

bool readPlatformText(const xercesc::DOMElement* element, const char* childName, std::string& out)
{
    return readPlatformText(namedChildren(element, childName), out);
}

bool readPlatformValue(const xercesc::DOMElement* element, const char* childName, std::string& out)
{
    return readPlatformValue(namedChildren(element, childName), out);
}

bool readPlatformValue(const xercesc::DOMElement* element, const char* childName, std::int32_t& out)
{
    return readPlatformValue(namedChildren(element, childName), out);
}

bool readPlatformValue(const xercesc::DOMElement* element, const char* childName, std::uint32_t& out)
{
    return readPlatformValue(namedChildren(element, childName), out);
}

bool readPlatformValue(const xercesc::DOMElement* element, const char* childName, ImageSource& out)
{
    return readPlatformValue(namedChildren(element, childName), out);
}

// Builds the value digit by digit: "0x1F" gives 1, then 1 * 16 + 15 = 31. The target is written
// only on success.
bool parseUnsigned(const std::string& text, std::uint32_t& out)
{
    // The prefix counts only in lower case and with something after it. A bare "0x" is read as
    // decimal and fails at the x, and so does "0X1F".
    const bool hex = text.size() > 2 && text[0] == '0' && text[1] == 'x';
    const std::size_t start = hex ? 2 : 0;
    if (text.size() == start)
        return false;
    std::uint64_t value = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checking after each digit keeps the 64-bit value from wrapping, since it is below 2^32
        // before every step. "4294967295" passes; "4294967296" fails at its last digit.
        if (value > 0xFFFFFFFFull)
            return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

} // namespace ZEL::PX3
