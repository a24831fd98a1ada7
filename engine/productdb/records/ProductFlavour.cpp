/*
 * Reads and writes one edition of a product on top of the base record. Both readers take the
 * flavour's own members first and the base members last, so the order of the calls decides which
 * source of Value wins. The result of the base reader is the result of the whole read.
 */
#include "productdb/records/ProductFlavour.h"

#include "productdb/records/PlatformValues.h"
#include "productdb/records/RecordMembers.h"
#include "productdb/values/XmlElements.h"

#include <engine/JSON.h>
#include <zelxml/Nodes.h>

namespace ZEL::PX3 {

ProductFlavour::ProductFlavour(const ProductInfo* parent)
    : parent(parent)
{
    // Value belongs to the base class, so it is set in the body; -1 stands for unset.
    Value = -1;
}

std::int32_t ProductFlavour::valueOfPid(std::uint32_t) const
{
    return Value;
}

void ProductFlavour::readUpgrade(const std::string& text)
{
    // The comparison is exact, so "yes" gives 0 just as "No" does.
    Value = text == "Yes" ? -1 : 0;
}

bool ProductFlavour::readXml(const xercesc::DOMElement* element)
{
    if (!element || !zelxml::nameEquals(element, "Flavour"))
        return false;
    readPlatformValue(element, "FlavourValue", Value);
    std::string upgrade;
    // An Upgrade replaces the FlavourValue read above: 3 with "No" becomes 0, and 3 with "Yes"
    // becomes -1, which the writers leave out.
    if (readPlatformText(element, "Upgrade", upgrade))
        readUpgrade(upgrade);
    // A library that is refused is skipped and does not fail the flavour.
    for (const auto* library = firstChildElement(element, "FactoryLibrary"); library;
         library = nextSiblingElement(library, "FactoryLibrary"))
        readFactoryLibraryXml(library);
    readSupersessionXml(element, *this, Name);
    return ProductInfoBase::readXml(element);
}

bool ProductFlavour::readJson(const JSON::Object& object)
{
    const RecordMembers members(object);
    readPlatformValue(members, "FlavourValue", Value);
    std::string upgrade;
    if (readPlatformValue(members, "Upgrade", upgrade))
        readUpgrade(upgrade);
    if (members.has("FactoryLibrary"))
        readFactoryLibraryJson(object);
    if (members.has("Supersession"))
        readSupersessionJson(object, *this, Name);
    return readBaseJson(members);
}

void ProductFlavour::writeXml(xercesc::DOMElement* element) const
{
    addTextChild(element, "Name", Name);
    if (Value != -1)
        addTextChild(element, "Value", std::to_string(Value));
    ProductInfoBase::writeXml(element);
}

void ProductFlavour::writeJson(JSON::Object& object) const
{
    object.addString("Name", Name);
    if (Value != -1)
        object.addNumber("Value", Value);
    ProductInfoBase::writeJson(object);
}

} // namespace ZEL::PX3
