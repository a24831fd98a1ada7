/*
 * Implements a version range with optional ends: testing versions against it, reading and writing
 * its bounds, and ordering ranges. The readers change only the bounds they find and then call
 * normalise, so a reversed pair does not remain after a successful read. Null bounds mean "open"
 * throughout: the tests skip them and the writers leave them out.
 */
#include "productdb/values/VersionRange.h"

#include "productdb/values/JsonValues.h"

#include <engine/JSON.h>
#include <gp/Text.h>
#include <zelxml/Nodes.h>

#include <tuple>
#include <variant>

namespace ZEL::PX3 {

using zel::commons::VersionNumber;

namespace {

// A bound text with a byte outside 1..127 is no version at all.
VersionNumber boundFromText(const std::string& text)
{
    return VersionNumber::fromString(ZEL::GP::stripNonAscii(text));
}

// An absent bound leaves the bound as it is; one that is there must be a text.
bool readJsonBound(const JSON::Value* value, VersionNumber& bound)
{
    if (!value)
        return true;
    // The pointer form of get_if gives null for another kind of value instead of throwing.
    const auto* text = std::get_if<std::string>(value);
    if (!text)
        return false;
    bound = boundFromText(*text);
    return true;
}

auto orderKey(const VersionNumber& v) { return std::make_tuple(v.major, v.minor, v.micro, v.build); }

} // namespace

bool VersionRange::contains(const VersionNumber& version) const
{
    if (version.isNull())
        return true;
    if (!min.isNull() && min > version)
        return false;
    if (!max.isNull() && !(max >= version))
        return false;
    return true;
}

bool VersionRange::exceedsMax(const VersionNumber& version) const
{
    // Unlike a negated contains, this stays false for a version below min.
    return !max.isNull() && version > max;
}

bool VersionRange::normalise()
{
    if (!min.isNull() && !max.isNull() && max < min) {
        min = VersionNumber();
        max = VersionNumber();
        return false;
    }
    return true;
}

bool VersionRange::readXml(const xercesc::DOMElement* element)
{
    if (!element || !element->hasAttributes())
        return normalise();
    std::string text;
    if (zelxml::attributeValue(element, "minVersion", text))
        min = boundFromText(text);
    if (zelxml::attributeValue(element, "maxVersion", text))
        max = boundFromText(text);
    return normalise();
}

bool VersionRange::readJson(const JSON::Object& object)
{
    return readJsonBounds(object.find("minVersion"), object.find("maxVersion"));
}

bool VersionRange::readJsonBounds(const JSON::Value* minValue, const JSON::Value* maxValue)
{
    // A min that is no text stops the read before max is looked at. If max is the one that fails,
    // the new min stays and normalise is not run.
    if (!readJsonBound(minValue, min) || !readJsonBound(maxValue, max))
        return false;
    return normalise();
}

void VersionRange::writeXml(xercesc::DOMElement* element) const
{
    if (!min.isNull())
        zelxml::setAttribute(element, "minVersion", min.toString(4));
    if (!max.isNull())
        zelxml::setAttribute(element, "maxVersion", max.toString(4));
}

void VersionRange::writeJson(JSON::Object& object) const
{
    if (!min.isNull())
        object.addString("minVersion", min.toString(4));
    if (!max.isNull())
        object.addString("maxVersion", max.toString(4));
}

bool operator<(const VersionRange& a, const VersionRange& b)
{
    return std::make_tuple(orderKey(a.min), orderKey(a.max)) < std::make_tuple(orderKey(b.min), orderKey(b.max));
}

} // namespace ZEL::PX3
