/*
 * Finds child and sibling elements by name, reads their text, converts text to integers and
 * appends new elements. The finders and text readers accept a null element, so a lookup result can
 * be passed on without a test. The number readers handle short digit runs themselves and leave
 * less simple texts to the XML layer.
 */
#include "productdb/values/XmlElements.h"

#include <engine/Requirement.h>
#include <zelxml/ElementCursor.h>
#include <zelxml/Nodes.h>

namespace ZEL::PX3 {

namespace {

const xercesc::DOMElement* asElement(const xercesc::DOMNode* node)
{
    // Valid only for a node whose type is ELEMENT_NODE, which isElementNamed has checked at both
    // uses.
    return static_cast<const xercesc::DOMElement*>(node);
}

// Element names the readers look for are ASCII, so they compare with the node's UTF-16 name
// character by character, without converting every name they pass on the way.
bool isElementNamed(const xercesc::DOMNode* node, const char* name)
{
    if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        return false;
    const XMLCh* nodeName = node->getNodeName();
    if (!nodeName)
        return false;
    std::size_t i = 0;
    // A shorter node name fails at its terminating zero, so the loop never reads past it. A longer
    // one, such as "DataX" against "Data", passes the loop and fails the final test.
    for (; name[i] != 0; ++i)
        if (nodeName[i] != static_cast<XMLCh>(static_cast<unsigned char>(name[i])))
            return false;
    return nodeName[i] == 0;
}

} // namespace

const xercesc::DOMElement* firstChildElement(const xercesc::DOMElement* element, const char* name)
{
    if (!element)
        return nullptr;
    for (const xercesc::DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling())
        if (isElementNamed(child, name))
            return asElement(child);
    return nullptr;
}

const xercesc::DOMElement* nextSiblingElement(const xercesc::DOMElement* element, const char* name)
{
    if (!element)
        return nullptr;
    for (const xercesc::DOMNode* next = element->getNextSibling(); next; next = next->getNextSibling())
        if (isElementNamed(next, name))
            return asElement(next);
    return nullptr;
}

bool elementTextNode(const xercesc::DOMElement* element, std::string& text)
{
    if (!element)
        return false;
    bool hasText = false;
    // This only establishes that a text node exists, stopping at the first; a CDATA section has
    // another node type and does not count. The value comes from the cursor afterwards.
    for (const xercesc::DOMNode* child = element->getFirstChild(); child && !hasText; child = child->getNextSibling())
        hasText = child->getNodeType() == xercesc::DOMNode::TEXT_NODE;
    return hasText && zelxml::ElementCursor::text(element, text);
}

std::string elementText(const xercesc::DOMElement* element)
{
    std::string text;
    elementTextNode(element, text);
    return text;
}

bool admitsRunningSystem(const xercesc::DOMElement* element)
{
    // The element must not be null here, unlike in the finders. Without attributes the system
    // version is not even asked for.
    return !element->hasAttributes() || matchesPlatformXml(runningOsVersion(), element);
}

namespace {

// The value of one to nine decimal digits from `at` to the end; false for any other text.
bool shortDigits(const std::string& text, std::size_t at, std::uint32_t& out)
{
    // The size is compared with `at` first because the subtraction is unsigned and would wrap.
    // Nine digits reach at most 999999999, which fits both 32-bit types, so the sum cannot
    // overflow.
    if (text.size() <= at || text.size() - at > 9)
        return false;
    out = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        out = out * 10 + std::uint32_t(text[i] - '0');
    }
    return true;
}

// A text that starts with an ASCII letter (a family key, a name) has no number in front.
bool startsWithLetter(const std::string& text)
{
    const char c = text.empty() ? 0 : text[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::int32_t numberOfText(const std::string& text)
{
    std::uint32_t value = 0;
    if (shortDigits(text, 0, value))
        return std::int32_t(value);
    // "-42" fails the first call at the minus sign; this one starts behind it, reads 42 and
    // returns -42. A lone "-" has no digits and goes on to zelxml::toInt.
    if (!text.empty() && text[0] == '-' && shortDigits(text, 1, value))
        return -std::int32_t(value);
    return startsWithLetter(text) ? 0 : zelxml::toInt(text);
}

std::uint32_t unsignedOfText(const std::string& text)
{
    std::uint32_t value = 0;
    return shortDigits(text, 0, value) ? value : startsWithLetter(text) ? 0
                                                                        : zelxml::toUInt(text);
}

xercesc::DOMElement* addChildElement(xercesc::DOMElement* parent, const std::string& name)
{
    // Stays null if no element is created, so the result can be null.
    xercesc::DOMElement* child = nullptr;
    zelxml::createChildElement(parent, name, nullptr, child);
    return child;
}

xercesc::DOMElement* addTextChild(xercesc::DOMElement* parent, const std::string& name, const std::string& text)
{
    xercesc::DOMElement* child = nullptr;
    zelxml::createChildElement(parent, name, &text, child);
    return child;
}

} // namespace ZEL::PX3
