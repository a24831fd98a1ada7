#pragma once

#include <xercesc/dom/DOM.hpp>

#include <cstdint>
#include <string>

// Free functions on DOM nodes. Texts are UTF-8; nothing throws; node pointers are valid while their
// document lives.
namespace zelxml {

// The node's name in UTF-8; empty for none.
std::string nodeName(const xercesc::DOMNode* node);
// Byte-for-byte (case-sensitive) comparison of the node's name.
bool nameEquals(const xercesc::DOMNode* node, const std::string& name);

// The value of the first attribute of that exact name; only element nodes have attributes.
bool attributeValue(const xercesc::DOMNode* element, const char* name, std::string& value);
bool attributeString(const xercesc::DOMNode* element, const std::string& name, std::string& value);
// Empty when missing.
std::string attributeCopy(const xercesc::DOMNode* element, const std::string& name);
// Puts the attribute on the element, replacing one of the same name.
void setAttribute(xercesc::DOMElement* element, const std::string& name, const std::string& value);

// Appends a new element (with a text child when `text` is given) and points `out` at it (none on
// failure, for example a name that is no XML name).
void createChildElement(xercesc::DOMNode* parent, const std::string& name, const std::string* text,
    xercesc::DOMElement*& out);
// The first text child takes the text; without one a new text child is appended.
void setNodeText(xercesc::DOMNode* node, const std::string& text);

// Moves to the first element child / the next element sibling / the parent; false (node unchanged)
// when there is none.
bool toFirstChildElement(xercesc::DOMNode*& node);
bool toNextSiblingElement(xercesc::DOMNode*& node);
bool toParentNode(xercesc::DOMNode*& node);

// A signed 32-bit decimal number at the front of the text (after blanks); 0 when the text is empty,
// holds a byte outside 1..127 or starts with no number.
std::int32_t toInt(const std::string& text);
std::uint32_t toUInt(const std::string& text);
// Unsigned decimal text.
std::string toText(std::uint32_t value);

} // namespace zelxml
