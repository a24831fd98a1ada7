#pragma once

#include "productdb/values/VersionRange.h"

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace ZEL::PX3 {

namespace JSON {
class Object;
}

// A host application that a content product (or factory library) serves.
struct RelevantApplication {
    std::uint32_t family = 0; // product-family number, never 0 once read
    VersionRange range; // of the host's versions
    bool nativeContent = false;

    // An "Application" element / object; false for an invalid range or no known family.
    bool readXml(const xercesc::DOMElement* element);
    bool readJson(const JSON::Object& object);

    friend bool operator==(const RelevantApplication& a, const RelevantApplication& b)
    {
        return a.family == b.family && a.range == b.range && a.nativeContent == b.nativeContent;
    }
};

// Host applications per range of the declaring product's own versions.
class RelevanceTable {
public:
    using Applications = std::vector<RelevantApplication>;

    RelevanceTable() = default;
    RelevanceTable(const RelevanceTable& other)
        : m_entries(other.m_entries) {}
    RelevanceTable(RelevanceTable&& other) noexcept
        : m_entries(std::move(other.m_entries)) { other.changed(); }
    RelevanceTable& operator=(const RelevanceTable& other)
    {
        m_entries = other.m_entries;
        changed();
        return *this;
    }
    RelevanceTable& operator=(RelevanceTable&& other) noexcept
    {
        m_entries = std::move(other.m_entries);
        changed();
        other.changed();
        return *this;
    }

    // The applications of the first entry (in range order) whose range contains the version; a
    // null version selects the first entry. Empty when none does.
    const Applications& applicationsFor(const zel::commons::VersionNumber& version) const;
    // The range of that entry, open when none.
    VersionRange rangeFor(const zel::commons::VersionNumber& version) const;
    void add(const VersionRange& range, const RelevantApplication& application);

    // The "Relevance" children of the element (the record, or a factory library).
    void readXml(const xercesc::DOMElement* element);
    // The "Relevance" array of the record object, or that member already found (none: nothing).
    void readJson(const JSON::Object& object);
    void readJsonMember(const JSON::Value* member);
    void writeXml(xercesc::DOMElement* element) const;
    void writeJson(JSON::Object& object) const;

    bool empty() const { return m_entries.empty(); }
    void clear()
    {
        m_entries.clear();
        changed();
    }
    const std::map<VersionRange, Applications>& entries() const { return m_entries; }
    // Differs between any two states of any two tables of the process (never 0), so a reader
    // that kept an answer of applicationsFor can tell whether it still stands.
    std::uint64_t revision() const { return m_revision; }
    // The revision handed out last, to any table: while it stays, no table of the process changed.
    static std::uint64_t latestRevision();

    friend bool operator==(const RelevanceTable& a, const RelevanceTable& b) { return a.m_entries == b.m_entries; }

private:
    static std::uint64_t nextRevision();
    void changed() { m_revision = nextRevision(); }

    std::map<VersionRange, Applications> m_entries;
    std::uint64_t m_revision = nextRevision();
};

} // namespace ZEL::PX3
