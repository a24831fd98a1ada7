#pragma once

#include <commons/VersionNumber.h>
#include <engine/JSON.h>

#include <xercesc/dom/DOMElement.hpp>

namespace ZEL::PX3 {

// An inclusive range of product versions; a null bound (all four numbers 0) is an open end. The
// default range admits every version.
struct VersionRange {
    zel::commons::VersionNumber min;
    zel::commons::VersionNumber max;

    // A null version is always inside.
    bool contains(const zel::commons::VersionNumber& version) const;
    // True only when max is set and the version lies above it.
    bool exceedsMax(const zel::commons::VersionNumber& version) const;
    // A range whose max lies below its min is opened (both bounds cleared); false then.
    bool normalise();

    // The "minVersion" / "maxVersion" attributes (XML) or string members (JSON), then normalise.
    // False when the range was opened, or (JSON) when a bound is no string.
    bool readXml(const xercesc::DOMElement* element);
    bool readJson(const JSON::Object& object);
    // The same from the two members' values already found (null where absent), for readers that
    // walk an object's members once.
    bool readJsonBounds(const JSON::Value* minValue, const JSON::Value* maxValue);
    // Only set bounds, each as four numbers.
    void writeXml(xercesc::DOMElement* element) const;
    void writeJson(JSON::Object& object) const;

    // Map-key order: by min, then max, number by number (a null bound is 0.0.0.0). Unlike the
    // version comparison, a fourth number always counts here, so the order stays strict.
    friend bool operator<(const VersionRange& a, const VersionRange& b);
    friend bool operator==(const VersionRange& a, const VersionRange& b) { return !(a < b) && !(b < a); }
    friend bool operator!=(const VersionRange& a, const VersionRange& b) { return !(a == b); }
};

} // namespace ZEL::PX3
