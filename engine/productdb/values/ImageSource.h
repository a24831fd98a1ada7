#pragma once

#include "productdb/values/ProductFamilyName.h"

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::PX3 {

namespace JSON {
class Object;
}

// Where a record's picture ("Icon", "Header", "Logo") comes from: nothing, an image file, the
// image file's bytes inline, or a product family whose picture stands for it. Only the field of
// the current kind means anything; the bytes are dropped whenever the kind changes.
class ImageSource {
public:
    enum Kind : std::uint32_t {
        None = 0,
        FilePath = 1,
        InlineBytes = 2,
        FamilyReference = 3
    };

    Kind kind() const { return m_kind; }
    const std::string& text() const { return m_text; }
    const ProductFamilyName& family() const { return m_family; }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

    void clear();
    void setFilePath(const std::string& path);
    void setBytes(std::vector<std::uint8_t> bytes);
    void setFamily(const ProductFamilyName& family);

    // On the picture's element: a "ProductFamily" child (kind 3), else a "Data" child in Base64
    // (kind 2, or kind 0 when it does not decode), else the element's text (kind 1). False, and
    // nothing changed, when the element has none of them.
    bool readXml(const xercesc::DOMElement* element);
    // The string form of a member: an image file (kind 1).
    void readJsonText(const std::string& path) { setFilePath(path); }
    // The object form: "ProductFamily" (an object), else "Data" (a Base64 string); else false.
    bool readJson(const JSON::Object& object);
    // Into the picture's element: the path as its text, a "Data" child, or a "ProductFamily" child.
    void writeXml(xercesc::DOMElement* element) const;
    // Kind 1 is written as a string member: true with the path.
    bool singleText(std::string& path) const;
    // The object form of kinds 2 and 3.
    void writeJson(JSON::Object& object) const;

    friend bool operator==(const ImageSource& a, const ImageSource& b);
    friend bool operator!=(const ImageSource& a, const ImageSource& b) { return !(a == b); }

private:
    void setKind(Kind kind);
    void readData(const std::string& base64);

    Kind m_kind = None;
    std::string m_text;
    ProductFamilyName m_family;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace ZEL::PX3
