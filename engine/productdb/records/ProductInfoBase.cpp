/*
 * Reads, writes and empties the members that a product and its flavours share. Both input forms
 * run through one template, readBaseMembers; the small readFrom overloads hide whether the source
 * is an XML element with its member index or an indexed JSON object. The public readers build that
 * index first, while readBaseXml and readBaseJson reuse one the caller already has. Reading adds
 * to the number set and to BinName's entries, so a record read again keeps the earlier ones unless
 * clearBase runs first.
 */
#include "productdb/records/ProductInfoBase.h"

#include "productdb/families/ModeCodes.h"
#include "productdb/records/PlatformValues.h"
#include "productdb/records/RecordMembers.h"
#include "productdb/values/XmlElements.h"

#include <engine/JSON.h>
#include <engine/JSONProperties.h>
#include <engine/SNPID.h>

namespace ZEL::PX3 {

namespace {

// Product numbers stand three characters each; one or two characters left over are ignored.
void addProductNumbers(const std::string& text, std::set<std::uint32_t>& numbers)
{
    // The bound keeps substr on whole groups: a text of 7 characters gives groups at 0 and 3, and
    // the last character is dropped. A group that converts to 0 is skipped, and the set absorbs
    // duplicates.
    for (std::size_t at = 0; at + 3 <= text.size(); at += 3)
        if (const std::uint32_t number = ZEL::PA::snpidFromText(text.substr(at, 3)))
            numbers.insert(number);
}

} // namespace

ProductInfoBase::ProductInfoBase() = default;
ProductInfoBase::~ProductInfoBase() = default;

void ProductInfoBase::clearBase()
{
    Name.clear();
    ShopLink.clear();
    Value = 0;
    ScanMode = 0;
    SNPIDs.clear();
    Members.clear();
    BinName.clear();
    Logo.clear();
    clearFactoryLibraries();
    clearSupersessions();
}

namespace {

void readFrom(Property<std::string>& property, const IndexedElement& source)
{
    property.readXmlChildren(source.members.children(property.xmlName.c_str()));
}
void readFrom(BundleMemberTable& table, const IndexedElement& source, const RecordReporter& reporter)
{
    // The table gets the whole record element, so the index is asked first whether there is a
    // "Members" child at all.
    if (source.members.has("Members"))
        table.readXml(source.element, reporter);
}
void readFrom(Property<std::string>& property, const RecordMembers& members)
{
    property.readJsonMember(members.find(property.name.c_str()));
}
void readFrom(BundleMemberTable& table, const RecordMembers& members, const RecordReporter& reporter)
{
    table.readJsonMember(members.find("Members"), reporter);
}

} // namespace

// One reader for both forms: the source is the record element or the record object.
template <typename Source>
bool ProductInfoBase::readBaseMembers(const Source& source)
{
    // Name decides whether the record counts as read. Without it nothing below runs, and the other
    // members keep their former content.
    if (!readPlatformValue(source, "Name", Name))
        return false;
    ShopLink.clear();
    readPlatformValue(source, "ShopLink", ShopLink);
    readPlatformValue(source, "Value", Value);
    std::string text;
    // The same text variable serves both reads; each use depends on its own read succeeding, so a
    // scan mode left in it is not parsed as product numbers.
    if (readPlatformValue(source, "ScanMode", text))
        ScanMode = scanModeFromName(text);
    if (readPlatformValue(source, "SNPID", text))
        addProductNumbers(text, SNPIDs);
    readFrom(BinName, source);
    readPlatformValue(source, "Logo", Logo);
    readFrom(Members, source, *this);
    return true;
}

bool ProductInfoBase::readXml(const xercesc::DOMElement* element)
{
    const RecordMembers members(element);
    return readBaseMembers(IndexedElement{element, members});
}

bool ProductInfoBase::readBaseXml(const xercesc::DOMElement* element, const RecordMembers& members)
{
    return readBaseMembers(IndexedElement{element, members});
}

bool ProductInfoBase::readJson(const JSON::Object& object)
{
    return readBaseMembers(RecordMembers(object));
}

bool ProductInfoBase::readBaseJson(const RecordMembers& members)
{
    return readBaseMembers(members);
}

void ProductInfoBase::writeXml(xercesc::DOMElement* element) const
{
    if (!ShopLink.empty())
        addTextChild(element, "ShopLink", ShopLink);
    if (!SNPIDs.empty())
        addTextChild(element, "SNPID", pidsText());
    BinName.writeXml(element);
    if (Logo.kind() != ImageSource::None)
        Logo.writeXml(addChildElement(element, "Logo"));
    Members.writeXml(element);
    writeFactoryLibrariesXml(element);
    writeSupersessionXml(element);
}

// Unlike writeXml, this form writes no factory libraries and no supersessions.
void ProductInfoBase::writeJson(JSON::Object& object) const
{
    if (!ShopLink.empty())
        object.addString("ShopLink", ShopLink);
    if (!SNPIDs.empty())
        object.addString("SNPID", pidsText());
    BinName.writeJson(object);
    if (Logo.kind() != ImageSource::None)
        writePropertyMember(object, "Logo", Logo);
    Members.writeJson(object);
}

std::int32_t ProductInfoBase::highestPidValue() const
{
    // Also acts as a floor: a product number valued below -100000 still gives -100000.
    std::int32_t highest = -100000;
    for (std::uint32_t number : SNPIDs)
        highest = std::max(highest, valueOfPid(number));
    return highest;
}

std::string ProductInfoBase::pidsText() const
{
    std::string text;
    for (std::uint32_t number : SNPIDs)
        text += ZEL::PA::snpidText(number);
    return text;
}

void ProductInfoBase::report(const std::string& text, unsigned level, int severity) const
{
    // Level and severity are separate switches: level 1 with severity 0 logs without notifying.
    if (level != 0)
        log(text, level);
    if (severity != 0)
        notify(text, severity);
}

} // namespace ZEL::PX3
