#pragma once

#include "productdb/values/VersionRange.h"

#include <engine/SupportsLogging.h>

#include <xercesc/dom/DOMElement.hpp>

namespace ZEL::PX3 {

namespace JSON {
class Object;
}

// Whether a content product's versions follow the plug-in standard: the flag holds inside the
// range and its negation outside it. The default (true, open range) enables every version.
class ZPLEnabled : public SupportsLogging {
public:
    bool flag = true;
    VersionRange range;

    // A null (unknown) version lies inside every range, so it gets the flag.
    bool isEnabledFor(const zel::commons::VersionNumber& version) const;

    // The "ZPLEnabled" element: text exactly "true" or "false", then the range attributes, whose
    // validity is the result. Any other text is logged (level 5) and changes nothing.
    bool readXml(const xercesc::DOMElement* element);
    bool operator<<(const xercesc::DOMElement* element) { return readXml(element); }
    // The "ZPLEnabled" object: only with a boolean "value"; the range is read beside it.
    bool readJson(const JSON::Object& object);
    // Range attributes and "true"/"false" text; range members and "value".
    void writeXml(xercesc::DOMElement* element) const;
    void writeJson(JSON::Object& object) const;

    friend bool operator==(const ZPLEnabled& a, const ZPLEnabled& b) { return a.flag == b.flag && a.range == b.range; }
    friend bool operator!=(const ZPLEnabled& a, const ZPLEnabled& b) { return !(a == b); }
};

} // namespace ZEL::PX3
