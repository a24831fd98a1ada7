/*
 * Reads, writes and queries the declarations by which a record supersedes other products. In a
 * file they are grouped: one range of the record's own versions, then the UPIDs it supersedes,
 * each with a range of that product's versions. The readers flatten this into one declaration per
 * UPID in m_supersessions, the writer rebuilds the groups from the own ranges, and supersedes
 * checks both versions against the flat declarations.
 */
#include "productdb/records/Supersession.h"

#include "productdb/values/TextCase.h"
#include "productdb/values/XmlElements.h"

#include <engine/JSON.h>
#include <engine/SupportsLogging.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace ZEL::PX3 {

using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

// False when the group ends here: the null UPID, or a text that is no UPID (logged).
bool readUpid(const std::string& text, UPID& upid, const SupportsLogging& log, const std::string& recordName)
{
    try {
        upid = UPID::fromString(asciiPrefix(text));
    } catch (const std::exception&) {
        // The exception stops here, so one bad text costs the rest of its group but not the
        // reading of the record. A null UPID ends the group without a log line.
        log.log("Invalid UPID in supersession declaration of " + recordName, 2);
        return false;
    }
    return !upid.isNull();
}

// One limit is enough: a range with a minimum and no maximum is bounded.
bool bounded(const VersionRange& range) { return !range.min.isNull() || !range.max.isNull(); }

} // namespace

void SupportsSupersession::readSupersessionXml(const xercesc::DOMElement* element, const SupportsLogging& log,
    const std::string& recordName)
{
    for (const auto* group = firstChildElement(element, "Supersession"); group; group = nextSiblingElement(group, "Supersession")) {
        SupersessionDeclaration declaration;
        if (!declaration.ownRange.readXml(group))
            continue;
        for (const auto* child = firstChildElement(group, "UPID"); child; child = nextSiblingElement(child, "UPID")) {
            // The declaration is reused for the whole group to keep ownRange, so the other range
            // is reset lest a bound of the previous child carry over.
            declaration.supersededRange = VersionRange();
            if (!declaration.supersededRange.readXml(child) || !readUpid(elementText(child), declaration.upid, log, recordName))
                break;
            m_supersessions.insert(declaration);
        }
    }
}

void SupportsSupersession::readSupersessionJson(const JSON::Object& object, const SupportsLogging& log,
    const std::string& recordName)
{
    std::shared_ptr<JSON::Array> groups;
    if (!object.getArray("Supersession", groups) || !groups)
        return;
    for (std::size_t i = 0; i < groups->size(); ++i) {
        std::shared_ptr<JSON::Object> group;
        SupersessionDeclaration declaration;
        std::shared_ptr<JSON::Array> upids;
        if (!groups->getObject(i, group) || !group || !declaration.ownRange.readJson(*group) || !group->getArray("UPID", upids) || !upids)
            continue;
        for (std::size_t j = 0; j < upids->size(); ++j) {
            std::shared_ptr<JSON::Object> entry;
            // An element that is not an object is merely skipped, whereas a bad range or UPID
            // further down ends the group.
            if (!upids->getObject(j, entry) || !entry)
                continue;
            declaration.supersededRange = VersionRange();
            std::string text;
            entry->getString("UPID", text);
            if (!declaration.supersededRange.readJson(*entry) || !readUpid(text, declaration.upid, log, recordName))
                break;
            m_supersessions.insert(declaration);
        }
    }
}

void SupportsSupersession::writeSupersessionXml(xercesc::DOMElement* element) const
{
    // Groups come out in range order, not in the order read, and equal pairs merge. If A and B are
    // declared for one own range and A again for another, two groups result, the first with both
    // UPIDs.
    std::map<VersionRange, std::set<std::pair<UPID, VersionRange>>> groups;
    for (const SupersessionDeclaration& declaration : m_supersessions)
        groups[declaration.ownRange].emplace(declaration.upid, declaration.supersededRange);
    for (const auto& [ownRange, members] : groups) {
        xercesc::DOMElement* group = addChildElement(element, "Supersession");
        if (!group)
            return;
        ownRange.writeXml(group);
        for (const auto& [upid, supersededRange] : members)
            if (xercesc::DOMElement* child = addTextChild(group, "UPID", upid.toString()))
                supersededRange.writeXml(child);
    }
}

bool SupportsSupersession::supersedes(const UPID& upid, const VersionNumber& own, const VersionNumber& other) const
{
    // The probe carries the UPID and two default ranges, so the loop visits the declarations that
    // the container's order holds equivalent to it.
    const auto [begin, end] = m_supersessions.equal_range(SupersessionDeclaration{upid, {}, {}});
    for (auto it = begin; it != end; ++it) {
        // A null version cannot be placed within limits, so it is tested here and not left to
        // contains. Meeting such a declaration answers false at once, without looking at later
        // ones; with an open range the null version goes on to the check below.
        if ((own.isNull() && bounded(it->ownRange)) || (other.isNull() && bounded(it->supersededRange)))
            return false;
        // Both ranges must match within the same declaration; an own range from one and a
        // superseded range from another do not combine.
        if (it->ownRange.contains(own) && it->supersededRange.contains(other))
            return true;
    }
    return false;
}

} // namespace ZEL::PX3
