#include "productdb/values/XmlElements.h"

#include <zelxml/ElementCursor.h>
#include <zelxml/Nodes.h>

namespace ZEL::PX3 {

namespace {

const xercesc::DOMElement* asElement(const xercesc::DOMNode* node)
{
    return static_cast<const xercesc::DOMElement*>(node);
}

} // namespace

const xercesc::DOMElement* firstChildElement(const xercesc::DOMElement* element, const char* name)
{
    if (!element)
        return nullptr;
    for (const xercesc::DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE && zelxml::nameEquals(child, name))
            return asElement(child);
    return nullptr;
}

const xercesc::DOMElement* nextSiblingElement(const xercesc::DOMElement* element, const char* name)
{
    if (!element)
        return nullptr;
    for (const xercesc::DOMNode* next = element->getNextSibling(); next; next = next->getNextSibling())
        if (next->getNodeType() == xercesc::DOMNode::ELEMENT_NODE && zelxml::nameEquals(next, name))
            return asElement(next);
    return nullptr;
}

bool elementTextNode(const xercesc::DOMElement* element, std::string& text)
{
    if (!element)
        return false;
    bool hasText = false;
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

xercesc::DOMElement* addChildElement(xercesc::DOMElement* parent, const std::string& name)
{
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
