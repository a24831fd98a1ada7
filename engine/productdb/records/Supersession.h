#pragma once

#include "productdb/values/VersionRange.h"

#include <commons/UPID.h>

#include <xercesc/dom/DOMElement.hpp>

#include <set>
#include <string>

namespace ZEL::PX3 {

class SupportsLogging;
namespace JSON {
class Object;
}

// This product, in ownRange of its versions, supersedes the product `upid` in supersededRange.
struct SupersessionDeclaration {
    zel::commons::UPID upid;
    VersionRange ownRange;
    VersionRange supersededRange;

    friend bool operator==(const SupersessionDeclaration& a, const SupersessionDeclaration& b)
    {
        return a.upid == b.upid && a.ownRange == b.ownRange && a.supersededRange == b.supersededRange;
    }
};

struct SupersessionByUpid {
    bool operator()(const SupersessionDeclaration& a, const SupersessionDeclaration& b) const { return a.upid < b.upid; }
};

// The supersession declarations of a record or a flavour, by UPID; equal UPIDs keep their order.
class SupportsSupersession {
public:
    using Declarations = std::multiset<SupersessionDeclaration, SupersessionByUpid>;

    // The "Supersession" children / array of the element or object. A "UPID" that is no UPID
    // ends its group like the null UPID, with a warning naming the record (`recordName`).
    void readSupersessionXml(const xercesc::DOMElement* element, const SupportsLogging& log, const std::string& recordName);
    void readSupersessionJson(const JSON::Object& object, const SupportsLogging& log, const std::string& recordName);
    // Grouped by own range, each group's UPIDs in order, duplicates once.
    void writeSupersessionXml(xercesc::DOMElement* element) const;

    // Whether a declaration for `upid` covers both versions. An unknown version never lies in a
    // bounded range here: the first declaration for the UPID that needs it answers false.
    bool supersedes(const zel::commons::UPID& upid, const zel::commons::VersionNumber& own, const zel::commons::VersionNumber& other) const;

    const Declarations& supersessions() const { return m_supersessions; }
    void clearSupersessions() { m_supersessions.clear(); }
    void addSupersession(const SupersessionDeclaration& declaration) { m_supersessions.insert(declaration); }

private:
    Declarations m_supersessions;
};

} // namespace ZEL::PX3
