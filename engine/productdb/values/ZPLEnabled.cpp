/*
 * Combines a true/false flag with a version range that says where the flag applies. The range
 * travels as attributes or members beside the flag, using VersionRange's own readers and writers.
 */
#include "productdb/values/ZPLEnabled.h"

#include "productdb/values/XmlElements.h"

#include <engine/JSON.h>
#include <zelxml/Nodes.h>

namespace ZEL::PX3 {

bool ZPLEnabled::isEnabledFor(const zel::commons::VersionNumber& version) const
{
    return range.contains(version) ? flag : !flag;
}

bool ZPLEnabled::readXml(const xercesc::DOMElement* element)
{
    if (!element || !zelxml::nameEquals(element, "ZPLEnabled"))
        return false;
    const std::string text = elementText(element);
    // The match is exact, so "True" is refused, and flag and range keep their values.
    if (text != "true" && text != "false") {
        log("ZPLEnabled::operator<< : Invalid ZPLEnabled Tag: " + text + " should be either \"true\" or \"false\"", 5);
        return false;
    }
    flag = text == "true";
    // The flag is already set when this gives false for a reversed range.
    return range.readXml(element);
}

bool ZPLEnabled::readJson(const JSON::Object& object)
{
    bool value = true;
    if (!object.getBool("value", value))
        return false;
    flag = value;
    // The range's result is ignored here: once "value" is read, a bad bound does not fail the
    // read.
    range.readJson(object);
    return true;
}

void ZPLEnabled::writeXml(xercesc::DOMElement* element) const
{
    if (!element)
        return;
    range.writeXml(element);
    zelxml::setNodeText(element, flag ? "true" : "false");
}

void ZPLEnabled::writeJson(JSON::Object& object) const
{
    range.writeJson(object);
    object.addBool("value", flag);
}

} // namespace ZEL::PX3
