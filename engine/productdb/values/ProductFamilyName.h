#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <string>

namespace ZEL::PX3 {

namespace JSON {
class Object;
}

// The product family a record belongs to, or that a picture refers to. An empty Name gives none.
struct ProductFamilyName {
    std::string Name;
    std::uint32_t Version = 0;

    // Children (XML) or members (JSON) "Name" and "Version"; true only when both were read. XML:
    // without "Name" both fields end cleared, without "Version" the Name is kept. JSON: a "Name"
    // that is no string fails; a "Version" that is no number fitting 32 bits fails, Name kept.
    bool readXml(const xercesc::DOMElement* element);
    bool readJson(const JSON::Object& object);
    // Nothing when the Name is empty.
    void writeXml(xercesc::DOMElement* element) const;
    void writeJson(JSON::Object& object) const;

    friend bool operator==(const ProductFamilyName& a, const ProductFamilyName& b)
    {
        return a.Name == b.Name && a.Version == b.Version;
    }
    friend bool operator!=(const ProductFamilyName& a, const ProductFamilyName& b) { return !(a == b); }
};

} // namespace ZEL::PX3
