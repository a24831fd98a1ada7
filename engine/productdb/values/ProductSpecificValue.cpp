/*
 * Stores a value that is either a number or a text and carries its type through XML and JSON. Both
 * readers build a fresh value with fromNumber or fromText and assign it whole, so a failed read
 * leaves the old value untouched and no field of the former type remains. In XML the "type"
 * attribute decides the type; in JSON the kind of the member does.
 */
#include "productdb/values/ProductSpecificValue.h"

#include "productdb/values/JsonValues.h"
#include "productdb/values/XmlElements.h"

#include <engine/JSON.h>
#include <engine/SupportsLogging.h>
#include <zelxml/Nodes.h>

namespace ZEL::PX3 {

ProductSpecificValue ProductSpecificValue::fromNumber(std::int32_t number)
{
    ProductSpecificValue value;
    value.m_type = Number;
    value.m_number = number;
    return value;
}

ProductSpecificValue ProductSpecificValue::fromText(std::string text)
{
    ProductSpecificValue value;
    // The type needs no setting because a default value is already a String.
    value.m_text = std::move(text);
    return value;
}

bool ProductSpecificValue::readXml(const xercesc::DOMElement* child, const SupportsLogging& log)
{
    std::string type;
    if (!zelxml::attributeValue(child, "type", type)) {
        *this = fromText(elementText(child));
        return true;
    }
    std::string text;
    // The text is tested before the type name, so a child with an unknown type and no text gets
    // this message, not the one about the type.
    if (!elementTextNode(child, text)) {
        log.log("Could not read product specific tag!", 2);
        return false;
    }
    if (type == "String") {
        *this = fromText(text);
        return true;
    }
    // The text is not checked for being a number: "12" gives 12, while "abc" gives 0 and still
    // succeeds.
    if (type == "Number") {
        *this = fromNumber(numberOfText(text));
        return true;
    }
    log.log("Invalid type attribute in product specific tag!", 2);
    return false;
}

bool ProductSpecificValue::readJson(const JSON::Object& object, const std::string& name)
{
    std::string text;
    if (object.getString(name, text)) {
        *this = fromText(std::move(text));
        return true;
    }
    std::int32_t number = 0;
    // A string member was already taken above, so "42" in quotes stays a text. The number 3.7
    // becomes 3, and 3000000000 does not fit and gives false.
    if (jsonInt32Member(object, name, number)) {
        *this = fromNumber(number);
        return true;
    }
    return false;
}

void ProductSpecificValue::writeXml(xercesc::DOMElement* child) const
{
    if (!child)
        return;
    if (m_type == Number) {
        zelxml::setAttribute(child, "type", "Number");
        zelxml::setNodeText(child, std::to_string(m_number));
    } else {
        // A String is written without "type", the form readXml accepts even when the element has
        // no text.
        zelxml::setNodeText(child, m_text);
    }
}

void ProductSpecificValue::writeJson(JSON::Object& object, const std::string& name) const
{
    if (m_type == Number)
        object.addNumber(name, m_number);
    else
        object.addString(name, m_text);
}

bool operator==(const ProductSpecificValue& a, const ProductSpecificValue& b)
{
    if (a.m_type != b.m_type)
        return false;
    return a.m_type == ProductSpecificValue::Number ? a.m_number == b.m_number : a.m_text == b.m_text;
}

} // namespace ZEL::PX3
