/*
 * Reads the members of a bundle from XML or JSON into one ordered list, and writes that list back
 * in either form. Both readers pass what they find through the same duplicate check and add to
 * what the table already holds, without clearing it. A nested bundle has a table of its own, so
 * reading, writing and comparing recurse through it, and the readers count the depth as they go. A
 * bad nested declaration is reported and skipped, and reading goes on with the next member.
 */
#include "productdb/records/BundleMembers.h"

#include "productdb/records/PlatformValues.h"
#include "productdb/records/RecordReporter.h"
#include "productdb/values/XmlElements.h"

#include <engine/JSON.h>
#include <engine/SNPID.h>

namespace ZEL::PX3 {

namespace {

// A plain member counts as number 0, so plain members are told apart by their text and nested
// bundles, which the readers give an empty text, by their number.
std::uint32_t nestedNumber(const BundleMember& member) { return member.nested ? member.nested->snpid : 0; }

void invalidDeclaration(const RecordReporter& reporter)
{
    reporter.report("Invalid bundle member declaration", 1, 2);
}

void noSnpid(const RecordReporter& reporter)
{
    reporter.report(reporter.recordName() + " - no SNPID in bundle declaration", 0, 2);
}

} // namespace

bool BundleMemberTable::add(BundleMember member)
{
    // The first entry wins: a second nested bundle with the same number is dropped even if it
    // lists other members.
    for (const BundleMember& entry : m_entries)
        if (entry.memberText == member.memberText && nestedNumber(entry) == nestedNumber(member))
            return false;
    m_entries.push_back(std::move(member));
    return true;
}

void BundleMemberTable::readXml(const xercesc::DOMElement* element, const RecordReporter& reporter, int depth)
{
    const xercesc::DOMElement* members = firstChildElement(element, "Members");
    if (!members)
        return;
    // Plain members are read before nested bundles, so the list doesn't keep the order in which
    // the two kinds are mixed in the document.
    for (const auto* member = firstChildElement(members, "Member"); member; member = nextSiblingElement(member, "Member")) {
        std::string text;
        if (elementTextNode(member, text))
            add(BundleMember{text, nullptr});
    }
    for (const auto* bundle = firstChildElement(members, "Bundle"); bundle; bundle = nextSiblingElement(bundle, "Bundle")) {
        std::string number;
        if (!readPlatformText(bundle, "SNPID", number)) {
            noSnpid(reporter);
            continue;
        }
        // The outermost call has depth 0, so bundles are accepted at depths 0 to 31, which makes
        // 32 levels, and the next level is refused.
        if (depth >= maxNesting) {
            invalidDeclaration(reporter);
            continue;
        }
        auto nested = std::make_shared<NestedBundleDeclaration>();
        nested->snpid = ZEL::PA::snpidFromText(number);
        // The nested table is filled before add checks for a duplicate, so problems inside a
        // bundle that is then dropped are still reported.
        nested->members.readXml(bundle, reporter, depth + 1);
        add(BundleMember{std::string(), nested});
    }
}

void BundleMemberTable::readJson(const JSON::Object& object, const RecordReporter& reporter, int depth)
{
    readJsonMember(object.find("Members"), reporter, depth);
}

void BundleMemberTable::readJsonMember(const JSON::Value* member, const RecordReporter& reporter, int depth)
{
    // A "Members" value that is absent or isn't an array leaves the table as it is, without a
    // report.
    const auto* members = member ? std::get_if<std::shared_ptr<JSON::Array>>(member) : nullptr;
    if (!members || !*members)
        return;
    for (const JSON::Value& value : (*members)->elements) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            // An empty string is skipped silently, unlike a value that is neither text nor object,
            // which is reported below.
            if (!text->empty())
                add(BundleMember{*text, nullptr});
            continue;
        }
        const auto* bundle = std::get_if<std::shared_ptr<JSON::Object>>(&value);
        // The null test comes before the object is used. Depth is checked before the SNPID here,
        // so a bundle that is too deep is reported as invalid even if it also lacks a number.
        if (!bundle || !*bundle || depth >= maxNesting) {
            invalidDeclaration(reporter);
            continue;
        }
        std::string number;
        if (!readPlatformValue(**bundle, "SNPID", number)) {
            noSnpid(reporter);
            continue;
        }
        auto nested = std::make_shared<NestedBundleDeclaration>();
        nested->snpid = ZEL::PA::snpidFromText(number);
        nested->members.readJson(**bundle, reporter, depth + 1);
        add(BundleMember{std::string(), nested});
    }
}

void BundleMemberTable::writeXml(xercesc::DOMElement* element) const
{
    if (m_entries.empty())
        return;
    xercesc::DOMElement* members = addChildElement(element, "Members");
    if (!members)
        return;
    // Two passes put the plain members before the bundles, the same grouping that readXml
    // produces.
    for (const BundleMember& member : m_entries)
        if (!member.nested)
            addTextChild(members, "Member", member.memberText);
    for (const BundleMember& member : m_entries)
        if (member.nested)
            if (xercesc::DOMElement* bundle = addChildElement(members, "Bundle")) {
                addTextChild(bundle, "SNPID", ZEL::PA::snpidText(member.nested->snpid));
                // A nested bundle without members adds nothing here and is written with its SNPID
                // alone.
                member.nested->members.writeXml(bundle);
            }
}

void BundleMemberTable::writeJson(JSON::Object& object) const
{
    auto members = std::make_shared<JSON::Array>();
    // One pass keeps the list order, with texts and bundles mixed as they stand.
    for (const BundleMember& member : m_entries) {
        if (member.nested) {
            auto bundle = std::make_shared<JSON::Object>();
            bundle->addString("SNPID", ZEL::PA::snpidText(member.nested->snpid));
            member.nested->members.writeJson(*bundle);
            members->append(JSON::Value(bundle));
        } else if (!member.memberText.empty()) {
            members->append(JSON::Value(member.memberText));
        }
    }
    // The array is attached only if something was written to it, so an empty table leaves no
    // "Members" behind.
    if (members->size() > 0)
        object.addValue("Members", members);
}

// Order counts: the same members in another sequence are unequal. A bundle listed before a text in
// JSON therefore compares unequal after a trip through XML, which puts the text first.
bool operator==(const BundleMemberTable& a, const BundleMemberTable& b)
{
    if (a.m_entries.size() != b.m_entries.size())
        return false;
    for (std::size_t i = 0; i < a.m_entries.size(); ++i) {
        const BundleMember& x = a.m_entries[i];
        const BundleMember& y = b.m_entries[i];
        if (x.memberText != y.memberText || bool(x.nested) != bool(y.nested))
            return false;
        // Nested bundles are compared by number and content, not by pointer. The check above made
        // sure that y has one whenever x does.
        if (x.nested && (x.nested->snpid != y.nested->snpid || x.nested->members != y.nested->members))
            return false;
    }
    return true;
}

} // namespace ZEL::PX3
