/*
 * Reads and writes a family's name and version as two children or two members. The writers emit
 * nothing for an empty Name, so they never produce a version without a name.
 */
#include "productdb/values/ProductFamilyName.h"

#include "productdb/values/JsonValues.h"
#include "productdb/values/XmlElements.h"

#include <engine/JSON.h>
#include <zelxml/Nodes.h>

namespace ZEL::PX3 {

bool ProductFamilyName::readXml(const xercesc::DOMElement* element)
{
    // Clearing first keeps values of an earlier read from surviving when a child is missing.
    Name.clear();
    Version = 0;
    const xercesc::DOMElement* name = firstChildElement(element, "Name");
    if (!name)
        return false;
    Name = elementText(name);
    const xercesc::DOMElement* version = firstChildElement(element, "Version");
    if (!version)
        return false;
    Version = unsignedOfText(elementText(version));
    return true;
}

bool ProductFamilyName::readJson(const JSON::Object& object)
{
    if (!object.getString("Name", Name))
        return false;
    // On failure Version keeps the value it had before the call, since nothing here resets it.
    return jsonUInt32Member(object, "Version", Version);
}

void ProductFamilyName::writeXml(xercesc::DOMElement* element) const
{
    // The null test matters to callers that pass the result of addChildElement straight on, as
    // ImageSource does.
    if (!element || Name.empty())
        return;
    addTextChild(element, "Name", Name);
    addTextChild(element, "Version", zelxml::toText(Version));
}

void ProductFamilyName::writeJson(JSON::Object& object) const
{
    if (Name.empty())
        return;
    object.addString("Name", Name);
    object.addNumber("Version", Version);
}

} // namespace ZEL::PX3
