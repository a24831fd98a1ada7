#pragma once

#include "productdb/records/PlatformValues.h"

#include <engine/JSON.h>
#include <engine/Requirement.h>

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::PX3 {

// A product-info value that may differ per target, version and platform: a list of (condition,
// value) pairs. Of the entries that admit the running system the most specific one is chosen.
template <typename T>
class Property {
public:
    struct Entry {
        Requirement requirement;
        T value;
    };

    explicit Property(const std::string& name)
        : name(name)
        , xmlName(name) {}
    virtual ~Property() = default;
    Property(const Property&) = default;
    Property& operator=(const Property&) = default;

    // Appends entries. JSON: a plain value, an object with conditions and "Value", or an array of
    // such objects; XML: every child named xmlName (condition attributes, value as text). False
    // when the member or child is missing.
    virtual bool readJson(const JSON::Object& object);
    virtual bool readXml(const xercesc::DOMElement* element);
    // readJson on the member already found (none: false), readXml on the children already found.
    virtual bool readJsonMember(const JSON::Value* value);
    virtual bool readXmlChildren(const NamedChildren& children);

    // One element per entry into `parent`. JSON: nothing without entries, a plain value for one
    // unconditioned entry, an object for one conditioned entry, an array for more.
    void writeXml(xercesc::DOMElement* parent) const;
    void writeJson(JSON::Object& object) const;

    // The value of the matching entry with the greatest condition weight (a later entry wins a
    // tie), or `fallback` when none matches.
    T bestValue(std::uint32_t targets, const VersionNumber& version, const T& fallback) const;

    // The property holds just this value, for every target and platform.
    void set(const T& value);
    virtual void clear() { entries.clear(); }

    std::string name;
    std::string xmlName;
    std::vector<Entry> entries;
};

extern template class Property<std::uint32_t>;
extern template class Property<std::string>;

// A text property whose value for the running system was chosen when it was read.
class PlatformProperty : public Property<std::string> {
public:
    using Property<std::string>::Property;

    bool readJsonMember(const JSON::Value* value) override;
    bool readXmlChildren(const NamedChildren& children) override;
    void clear() override;

    bool hasResolvedValue = false;
    std::string resolvedValue;

private:
    void resolve();
};

} // namespace ZEL::PX3
