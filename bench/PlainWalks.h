/*
 * Walks an XML tree or a JSON object depth first and appends what it finds to vectors the caller
 * owns, without clearing them. The XML walk is one recursive function; the JSON walk is a pair of
 * functions that call each other, one for objects and one for values. JSON numbers are added to a
 * running total instead of being stored.
 */
#pragma once

// The plain work beneath the product-info readers, for the benchmarks' floors: every element's
// name, attributes and text, or every JSON member, copied into strings.
#include <engine/JSON.h>
#include <zelxml/ElementCursor.h>
#include <zelxml/Nodes.h>

#include <string>
#include <vector>

namespace plain {

// Every element's name, attributes and text into strings.
inline void walkElement(const xercesc::DOMElement* element, std::vector<std::string>& out)
{
    // The order in the vector is name, text, attribute pairs, then the children's entries.
    out.push_back(zelxml::nodeName(element));
    std::string text;
    zelxml::ElementCursor::text(element, text);
    out.push_back(std::move(text));
    const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
    // The null test comes first in the condition, so a missing map ends the loop before its length
    // is asked for.
    for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
        const xercesc::DOMNode* attribute = attributes->item(i);
        out.push_back(zelxml::nodeName(attribute));
        out.push_back(zelxml::attributeCopy(element, zelxml::nodeName(attribute)));
    }
    for (const xercesc::DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE)
            walkElement(static_cast<const xercesc::DOMElement*>(child), out);
}

// Needed by walkObject, which comes before the definition.
inline void walkValue(const ZEL::PX3::JSON::Value& value, std::vector<std::string>& strings, double& numbers);

inline void walkObject(const ZEL::PX3::JSON::Object& object, std::vector<std::string>& strings, double& numbers)
{
    for (const auto& [name, value] : object.members()) {
        strings.push_back(name);
        walkValue(value, strings, numbers);
    }
}

// Array elements may be arrays or objects themselves, so they go through this function again. A
// value of a kind not tested here, such as a null, adds nothing.
inline void walkValue(const ZEL::PX3::JSON::Value& value, std::vector<std::string>& strings, double& numbers)
{
    if (const auto* text = std::get_if<std::string>(&value))
        strings.push_back(*text);
    else if (const auto* number = std::get_if<double>(&value))
        numbers += *number;
    else if (const auto* object = std::get_if<std::shared_ptr<ZEL::PX3::JSON::Object>>(&value))
        walkObject(**object, strings, numbers);
    else if (const auto* array = std::get_if<std::shared_ptr<ZEL::PX3::JSON::Array>>(&value))
        for (const auto& element : (*array)->elements)
            walkValue(element, strings, numbers);
}

} // namespace plain
