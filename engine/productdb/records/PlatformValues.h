#pragma once

#include <engine/JSON.h>

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <string>

// The per-platform readers of product-info values. A JSON member is either the value itself or an
// array of objects with platform members and "Value", of which the first that admits the running
// system is taken. In XML every child of the name that admits the running system is read in
// document order, so the last one wins.
namespace ZEL::PX3 {

class ImageSource;
struct ProductFamilyName;

// Numbers are taken only when they fit the target after truncation toward zero.
bool readPlatformValue(const JSON::Object& object, const std::string& name, std::string& out);
bool readPlatformValue(const JSON::Object& object, const std::string& name, std::int32_t& out);
bool readPlatformValue(const JSON::Object& object, const std::string& name, std::uint32_t& out);
// A string (an image file) or an object.
bool readPlatformValue(const JSON::Object& object, const std::string& name, ImageSource& out);
bool readPlatformValue(const JSON::Object& object, const std::string& name, ProductFamilyName& out);
// The same on a member already found; none (absent) gives false.
bool readPlatformValue(const JSON::Value* member, std::string& out);
bool readPlatformValue(const JSON::Value* member, std::int32_t& out);
bool readPlatformValue(const JSON::Value* member, std::uint32_t& out);
bool readPlatformValue(const JSON::Value* member, ImageSource& out);
bool readPlatformValue(const JSON::Value* member, ProductFamilyName& out);

// The children of one name of an element: the first (none when there is none) and whether more
// of that name may follow it.
struct NamedChildren {
    const xercesc::DOMElement* first;
    const char* name;
    bool more;

    // The next child of the name after `child`; none at the end.
    const xercesc::DOMElement* after(const xercesc::DOMElement* child) const;
};
NamedChildren namedChildren(const xercesc::DOMElement* element, const char* name);

// True when at least one child of that name admits the running system; `out` is the last one's text.
bool readPlatformText(const xercesc::DOMElement* element, const char* childName, std::string& out);
bool readPlatformText(const NamedChildren& children, std::string& out);
// The same rule in the form of the JSON readers, so that a reader can be written once for both:
// numbers are the leading decimal number of the last admitted child's text (0 when it has none);
// a picture is the first admitted child.
bool readPlatformValue(const xercesc::DOMElement* element, const char* childName, std::string& out);
bool readPlatformValue(const xercesc::DOMElement* element, const char* childName, std::int32_t& out);
bool readPlatformValue(const xercesc::DOMElement* element, const char* childName, std::uint32_t& out);
bool readPlatformValue(const xercesc::DOMElement* element, const char* childName, ImageSource& out);
bool readPlatformValue(const NamedChildren& children, std::string& out);
bool readPlatformValue(const NamedChildren& children, std::int32_t& out);
bool readPlatformValue(const NamedChildren& children, std::uint32_t& out);
bool readPlatformValue(const NamedChildren& children, ImageSource& out);

// The number syntax of product-info texts: decimal digits only, or "0x" and hexadecimal digits
// only; nothing else, and a value that does not fit 32 bits, fails.
bool parseUnsigned(const std::string& text, std::uint32_t& out);

} // namespace ZEL::PX3
