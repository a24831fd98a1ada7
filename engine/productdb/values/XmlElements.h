#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <string>

// Small element helpers the product-info readers and writers share, on the XML layer.
namespace ZEL::PX3 {

// The first child element of that exact name; none when there is no such child.
const xercesc::DOMElement* firstChildElement(const xercesc::DOMElement* element, const char* name);
// The next sibling element of that name after `element`; none at the end.
const xercesc::DOMElement* nextSiblingElement(const xercesc::DOMElement* element, const char* name);
// True when the element has a text child; `text` is then the value of its last one.
bool elementTextNode(const xercesc::DOMElement* element, std::string& text);
// The element's text, empty when it has none.
std::string elementText(const xercesc::DOMElement* element);
// Whether the element's platform attributes admit the running system; one without attributes
// always does, and is answered without reading any.
bool admitsRunningSystem(const xercesc::DOMElement* element);
// zelxml::toInt and zelxml::toUInt: the same numbers, a plain run of digits read directly.
std::int32_t numberOfText(const std::string& text);
std::uint32_t unsignedOfText(const std::string& text);
// Appends a child element (none when the name is no XML name).
xercesc::DOMElement* addChildElement(xercesc::DOMElement* parent, const std::string& name);
xercesc::DOMElement* addTextChild(xercesc::DOMElement* parent, const std::string& name, const std::string& text);

} // namespace ZEL::PX3
