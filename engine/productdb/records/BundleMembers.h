#pragma once

#include <engine/JSON.h>

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZEL::PX3 {

class RecordReporter;
struct NestedBundleDeclaration;

// One member of a bundle: a product named by its member text (its three-character product
// number), or a nested bundle.
struct BundleMember {
    std::string memberText;
    std::shared_ptr<NestedBundleDeclaration> nested;
};

// The declared members of a bundle, unique by (member text, nested bundle's product number).
class BundleMemberTable {
public:
    // Nested bundles deeper than this are refused: hostile input could otherwise nest them until
    // the stack runs out.
    static constexpr int maxNesting = 32;

    // The first "Members" child of the element / the "Members" array of the object.
    void readXml(const xercesc::DOMElement* element, const RecordReporter& reporter, int depth = 0);
    void readJson(const JSON::Object& object, const RecordReporter& reporter, int depth = 0);
    // The "Members" member already found (none: nothing).
    void readJsonMember(const JSON::Value* member, const RecordReporter& reporter, int depth = 0);
    // Both forms keep every member, nested bundles included, in the form the readers read.
    void writeXml(xercesc::DOMElement* element) const;
    void writeJson(JSON::Object& object) const;

    // False when an equal entry is already there.
    bool add(BundleMember member);
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }
    const std::vector<BundleMember>& entries() const { return m_entries; }

    friend bool operator==(const BundleMemberTable& a, const BundleMemberTable& b);
    friend bool operator!=(const BundleMemberTable& a, const BundleMemberTable& b) { return !(a == b); }

private:
    std::vector<BundleMember> m_entries;
};

struct NestedBundleDeclaration {
    std::uint32_t snpid = 0;
    BundleMemberTable members;
};

} // namespace ZEL::PX3
