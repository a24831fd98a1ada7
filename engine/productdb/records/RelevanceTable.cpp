/*
 * Turns "Relevance" declarations from XML or JSON into lists of host applications keyed by version
 * range, answers look-ups by version and writes the table back in either form. Both readers append
 * to m_entries and pass over entries that fail to parse, with RelevantApplication deciding about
 * one application at a time. A look-up walks the map in range order and stops at the first range
 * that contains the version. Changes draw their revision from one counter shared by all tables.
 */
#include "productdb/records/RelevanceTable.h"

#include "productdb/families/ProductFamilyTable.h"
#include "productdb/records/RecordMembers.h"
#include "productdb/values/JsonValues.h"
#include "productdb/values/TextCase.h"
#include "productdb/values/XmlElements.h"

#include <engine/JSON.h>
#include <zelxml/Nodes.h>

#include <atomic>
#include <memory>
#include <variant>

namespace ZEL::PX3 {

namespace {

const RelevanceTable::Applications& noApplications()
{
    // Static because applicationsFor returns a reference, which must outlive the call also when no
    // entry matched.
    static const RelevanceTable::Applications none;
    return none;
}

// Starts at 0 and is raised before a number is handed out, so the first revision is 1 and 0 stays
// free to mean no revision.
std::atomic<std::uint64_t> lastRevision{0};

} // namespace

std::uint64_t RelevanceTable::nextRevision()
{
    // fetch_add gives the old value, hence the + 1. Relaxed order is enough for distinct numbers,
    // but it publishes no table contents to other threads.
    return lastRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint64_t RelevanceTable::latestRevision()
{
    return lastRevision.load(std::memory_order_relaxed);
}

// On false the object may already be partly filled, so callers read into a fresh one and drop it.
bool RelevantApplication::readXml(const xercesc::DOMElement* element)
{
    if (!range.readXml(element))
        return false;
    std::string native;
    // Only the text "true", in whatever case, sets the flag; a missing attribute or a text such as
    // "1" gives false.
    nativeContent = zelxml::attributeValue(element, "nativeContent", native) && lowerCaseCopy(native) == "true";
    const std::string text = elementText(element);
    const std::int32_t number = numberOfText(text);
    // The text may be a family number or a family name. "12" is taken as family 12 without asking
    // the table, while a text that yields a number below 1 is looked up as a name, where 0 means
    // unknown.
    family = number >= 1 ? static_cast<std::uint32_t>(number) : productFamilyTable().numberOf(text);
    return family != 0;
}

bool RelevantApplication::readJson(const JSON::Object& object)
{
    // One walk over the few members instead of a map search for each name.
    const JSON::Value* minValue = nullptr;
    const JSON::Value* maxValue = nullptr;
    const JSON::Value* native = nullptr;
    const JSON::Value* value = nullptr;
    for (const auto& [name, member] : object.members()) {
        if (memberNamed(name, "value"))
            value = &member;
        else if (memberNamed(name, "minVersion"))
            minValue = &member;
        else if (memberNamed(name, "maxVersion"))
            maxValue = &member;
        else if (memberNamed(name, "nativeContent"))
            native = &member;
    }
    if (!range.readJsonBounds(minValue, maxValue))
        return false;
    // A value that is not a JSON boolean, the string "true" included, is ignored and leaves the
    // flag as it was.
    if (const bool* flag = native ? std::get_if<bool>(native) : nullptr)
        nativeContent = *flag;
    if (!value)
        return false;
    std::uint32_t numbered = 0;
    // A JSON number is the family itself: 12 gives family 12 with no table look-up, while 0 or a
    // number that does not convert to 32 unsigned bits rejects the application.
    if (const double* number = std::get_if<double>(value)) {
        if (!jsonNumberToUInt32(*number, numbered) || numbered < 1)
            return false;
        family = numbered;
        return true;
    }
    const auto* key = std::get_if<std::string>(value);
    if (!key)
        return false;
    family = productFamilyTable().numberOf(*key);
    return family != 0;
}

// Where ranges overlap, only the first one in map order answers; the lists are not merged. The
// reference points into m_entries, so it must not be used after clear or an assignment to the
// table.
const RelevanceTable::Applications& RelevanceTable::applicationsFor(const zel::commons::VersionNumber& version) const
{
    for (const auto& [range, applications] : m_entries)
        if (range.contains(version))
            return applications;
    return noApplications();
}

VersionRange RelevanceTable::rangeFor(const zel::commons::VersionNumber& version) const
{
    for (const auto& entry : m_entries)
        if (entry.first.contains(version))
            return entry.first;
    // An open range is also what an entry without bounds returns, so the result alone does not
    // tell whether an entry matched.
    return VersionRange();
}

void RelevanceTable::add(const VersionRange& range, const RelevantApplication& application)
{
    // Creates the list on the first use of a range; an application added twice is kept twice.
    m_entries[range].push_back(application);
    changed();
}

void RelevanceTable::readXml(const xercesc::DOMElement* element)
{
    // Taken once for the whole read, even if nothing is appended. Existing entries stay, so a
    // caller that wants only the new ones clears the table first.
    changed();
    for (const auto* relevance = firstChildElement(element, "Relevance"); relevance;
         relevance = nextSiblingElement(relevance, "Relevance")) {
        VersionRange range;
        if (!range.readXml(relevance))
            continue;
        const auto* application = firstChildElement(relevance, "Application");
        if (!application)
            continue;
        // Reached only with at least one "Application" child, so a childless element adds no
        // entry. Elements with equal ranges share one list. If every child is rejected the entry
        // remains with an empty list, and it still answers look-ups for its range.
        Applications& applications = m_entries[range];
        for (; application; application = nextSiblingElement(application, "Application")) {
            RelevantApplication read;
            if (read.readXml(application))
                applications.push_back(read);
        }
    }
}

void RelevanceTable::readJson(const JSON::Object& object)
{
    readJsonMember(object.find("Relevance"));
}

void RelevanceTable::readJsonMember(const JSON::Value* found)
{
    // Comes before the checks, so a missing or mistyped member also moves the revision.
    changed();
    const auto* relevance = found ? std::get_if<std::shared_ptr<JSON::Array>>(found) : nullptr;
    if (!relevance || !*relevance)
        return;
    for (const JSON::Value& element : (*relevance)->elements) {
        const auto* entry = std::get_if<std::shared_ptr<JSON::Object>>(&element);
        if (!entry || !*entry)
            continue;
        const JSON::Value* minValue = nullptr;
        const JSON::Value* maxValue = nullptr;
        const JSON::Value* listValue = nullptr;
        for (const auto& [name, member] : (*entry)->members()) {
            if (memberNamed(name, "Application"))
                listValue = &member;
            else if (memberNamed(name, "minVersion"))
                minValue = &member;
            else if (memberNamed(name, "maxVersion"))
                maxValue = &member;
        }
        VersionRange range;
        // The bounds are read even when absent, as null pointers; a missing "Application" member
        // drops the entry before the map is touched.
        if (!range.readJsonBounds(minValue, maxValue) || !listValue)
            continue;
        const auto* list = std::get_if<std::shared_ptr<JSON::Array>>(listValue);
        if (!list || !*list)
            continue;
        Applications& applications = m_entries[range];
        // An upper limit, since rejected elements are not appended: with 2 applications held and 3
        // listed, room for 5 is made.
        applications.reserve(applications.size() + (*list)->elements.size());
        for (const JSON::Value& listed : (*list)->elements) {
            const auto* applicationObject = std::get_if<std::shared_ptr<JSON::Object>>(&listed);
            RelevantApplication read;
            if (applicationObject && *applicationObject && read.readJson(**applicationObject))
                applications.push_back(read);
        }
    }
}

void RelevanceTable::writeXml(xercesc::DOMElement* element) const
{
    for (const auto& [range, applications] : m_entries) {
        xercesc::DOMElement* relevance = addChildElement(element, "Relevance");
        if (!relevance)
            return;
        range.writeXml(relevance);
        for (const RelevantApplication& application : applications) {
            // The family goes out as its name, so reading it back depends on the family table
            // knowing that name.
            xercesc::DOMElement* child = addTextChild(relevance, "Application", productFamilyTable().nameOf(application.family));
            // Gives up on this range only; the loop goes on with the next one.
            if (!child)
                break;
            application.range.writeXml(child);
            // Written only when true, because the reader takes a missing attribute as false. The
            // JSON form writes the flag in both cases.
            if (application.nativeContent)
                zelxml::setAttribute(child, "nativeContent", "true");
        }
    }
}

void RelevanceTable::writeJson(JSON::Object& object) const
{
    // An empty table leaves the member out instead of writing an empty array.
    if (m_entries.empty())
        return;
    auto relevance = std::make_shared<JSON::Array>();
    for (const auto& [range, applications] : m_entries) {
        auto entry = std::make_shared<JSON::Object>();
        range.writeJson(*entry);
        auto list = std::make_shared<JSON::Array>();
        for (const RelevantApplication& application : applications) {
            auto written = std::make_shared<JSON::Object>();
            application.range.writeJson(*written);
            written->addBool("nativeContent", application.nativeContent);
            written->addString("value", productFamilyTable().nameOf(application.family));
            list->append(JSON::Value(written));
        }
        entry->addValue("Application", list);
        relevance->append(JSON::Value(entry));
    }
    object.addValue("Relevance", relevance);
}

} // namespace ZEL::PX3
