/*
 * Helper functions over Xerces DOM nodes that take and return UTF-8 and convert at the border to
 * Xerces' UTF-16. ElementCursor builds its searches and edits on them. Functions that move a node
 * reference or fill a value change it only on success, so callers can keep their old position or a
 * preset default. Creating and attaching nodes runs inside try blocks, so a Xerces exception there
 * shows up as an unchanged element or a null result.
 */
#include "zelxml/Nodes.h"

#include "zelxml/Utf.h"

#include <gp/Text.h>

#include <sstream>

using namespace xercesc;

namespace zelxml {

namespace {

// Parses the number at the start of the text and ignores what follows: "42abc" gives 42, "abc"
// gives 0. Zero therefore stands both for a real 0 and for no number.
template <typename Number>
Number numberAtFront(const std::string& text)
{
    const std::string ascii = ZEL::GP::stripNonAscii(text);
    if (ascii.empty())
        return 0;
    std::istringstream in(ascii);
    Number number = 0;
    in >> number;
    // On overflow the stream stores the nearest limit and sets fail, so without this test
    // "3000000000" read as std::int32_t would give 2147483647 instead of 0.
    return in.fail() ? 0 : number;
}

// Whether a node's UTF-16 name, converted, equals the UTF-8 name. An ASCII name compares unit by
// unit without converting: a unit that differs from the byte makes the converted text differ
// there too (every other character converts to bytes above 127). Other names are converted.
bool sameName(const XMLCh* nodeName, const std::string& name)
{
    if (!nodeName)
        return name.empty();
    // Declared outside the loop because the final test needs the position where the name ended.
    std::size_t i = 0;
    for (; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte == 0)
            return false; // a converted name ends at its terminator
        if (byte > 0x7F)
            return detail::fromXml(nodeName) == name;
        // Also ends the walk at the node name's terminator: 0 differs from any byte that gets this
        // far, so nothing beyond the end is read.
        if (nodeName[i] != byte)
            return false;
    }
    // The name is used up here, and the node's name must end too; otherwise "Name" would match a
    // node called "NameList".
    return nodeName[i] == 0;
}

} // namespace

std::string nodeName(const DOMNode* node)
{
    return node ? detail::fromXml(node->getNodeName()) : std::string();
}

// A null node equals no name, not even an empty one.
bool nameEquals(const DOMNode* node, const std::string& name)
{
    return node && sameName(node->getNodeName(), name);
}

bool attributeValue(const DOMNode* element, const char* name, std::string& value)
{
    return name && attributeString(element, std::string(name), value);
}

// Compares through sameName, which spares converting ASCII names. An attribute that exists but is
// empty returns true, so the result tells it apart from an absent one.
bool attributeString(const DOMNode* element, const std::string& name, std::string& value)
{
    if (!element || element->getNodeType() != DOMNode::ELEMENT_NODE)
        return false;
    const DOMNamedNodeMap* attributes = element->getAttributes();
    if (!attributes)
        return false;
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
        const DOMNode* attribute = attributes->item(i);
        if (sameName(attribute->getNodeName(), name)) {
            value = detail::fromXml(attribute->getNodeValue());
            return true;
        }
    }
    return false;
}

// Absent and empty attributes look the same here; use attributeString where the difference
// matters.
std::string attributeCopy(const DOMNode* element, const std::string& name)
{
    std::string value;
    attributeString(element, name, value);
    return value;
}

// Replaces an attribute of the same name instead of adding a second one, since setAttributeNode
// swaps out the old node.
void setAttribute(DOMElement* element, const std::string& name, const std::string& value)
{
    if (!element)
        return;
    try {
        // The conversions stay inside the try block, so an exception from them is swallowed as
        // well.
        DOMAttr* attribute = element->getOwnerDocument()->createAttribute(detail::toXml(name).c_str());
        attribute->setValue(detail::toXml(value).c_str());
        element->setAttributeNode(attribute);
    } catch (...) {
        // An invalid name leaves the element as it was.
    }
}

// A null text creates the element without a text node. On failure out is null, whatever it held
// before.
void createChildElement(DOMNode* parent, const std::string& name, const std::string* text, DOMElement*& out)
{
    out = nullptr;
    if (!parent)
        return;
    // A document node has no owner document, so it must serve as the factory itself when the root
    // element is being added.
    DOMDocument* document = parent->getNodeType() == DOMNode::DOCUMENT_NODE
        ? static_cast<DOMDocument*>(parent)
        : parent->getOwnerDocument();
    try {
        DOMElement* element = document->createElement(detail::toXml(name).c_str());
        // Xerces throws here if the parent can't take the element, for example a document that
        // already has a root; out is then null.
        parent->appendChild(element);
        if (text)
            element->appendChild(document->createTextNode(detail::toXml(*text).c_str()));
        out = element;
    } catch (...) {
        out = nullptr;
    }
}

// Reuses the first text node, so setting "10" and then "11" leaves "11", not "1011". Child
// elements and further text nodes stay.
void setNodeText(DOMNode* node, const std::string& text)
{
    if (!node)
        return;
    for (DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::TEXT_NODE) {
            child->setNodeValue(detail::toXml(text).c_str());
            return;
        }
    }
    try {
        node->appendChild(node->getOwnerDocument()->createTextNode(detail::toXml(text).c_str()));
    } catch (...) {
        // A node that takes no children (an attribute's owner missing, a document) keeps none.
    }
}

// Skips text and comments, so the whitespace between the elements of an indented file doesn't
// count as a child.
bool toFirstChildElement(DOMNode*& node)
{
    if (!node)
        return false;
    for (DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
            node = child;
            return true;
        }
    }
    return false;
}

// Looks only behind the given node, never at the node itself, so loops over siblings make progress
// with each successful call.
bool toNextSiblingElement(DOMNode*& node)
{
    if (!node)
        return false;
    for (DOMNode* sibling = node->getNextSibling(); sibling; sibling = sibling->getNextSibling()) {
        if (sibling->getNodeType() == DOMNode::ELEMENT_NODE) {
            node = sibling;
            return true;
        }
    }
    return false;
}

bool toParentNode(DOMNode*& node)
{
    if (!node || !node->getParentNode())
        return false;
    node = node->getParentNode();
    return true;
}

// Text beyond the 32-bit signed range gives 0, not the nearest limit.
std::int32_t toInt(const std::string& text)
{
    return numberAtFront<std::int32_t>(text);
}

std::uint32_t toUInt(const std::string& text)
{
    return numberAtFront<std::uint32_t>(text);
}

std::string toText(std::uint32_t value)
{
    return std::to_string(value);
}

} // namespace zelxml
