/*
 * Holds a picture source as one tagged value and moves it between XML, JSON and memory. Each
 * setter goes through setKind first and then fills the field of the new kind. The text and family
 * fields may keep values of an earlier kind, so the writers and the comparison choose the field by
 * m_kind. The XML and JSON readers end in the same setters, and both send Base64 text through
 * readData.
 */
#include "productdb/values/ImageSource.h"

#include "productdb/values/XmlElements.h"

#include <engine/JSON.h>
#include <gp/Text.h>
#include <zelxml/Nodes.h>

#include <memory>
#include <stdexcept>

namespace ZEL::PX3 {

void ImageSource::setKind(Kind kind)
{
    if (kind != m_kind)
        m_bytes.clear();
    m_kind = kind;
}

void ImageSource::clear()
{
    // setKind drops the bytes only; the text and the family need their own reset.
    setKind(None);
    m_text.clear();
    m_family = ProductFamilyName();
}

void ImageSource::setFilePath(const std::string& path)
{
    setKind(FilePath);
    m_text = path;
}

void ImageSource::setBytes(std::vector<std::uint8_t> bytes)
{
    // The kind must change before the bytes are stored: setKind clears m_bytes on a change, so the
    // reverse order would lose the new picture.
    setKind(InlineBytes);
    m_bytes = std::move(bytes);
}

void ImageSource::setFamily(const ProductFamilyName& family)
{
    setKind(FamilyReference);
    m_family = family;
}

void ImageSource::readData(const std::string& base64)
{
    try {
        // Decoding finishes before setBytes is entered, so a throw leaves the previous kind and
        // contents in place. The handler must therefore reset them itself.
        setBytes(base64Decode(base64));
    } catch (const std::exception&) {
        m_bytes.clear(); // a picture that does not decode is no picture
        setKind(None);
    }
}

bool ImageSource::readXml(const xercesc::DOMElement* element)
{
    if (const xercesc::DOMElement* family = firstChildElement(element, "ProductFamily")) {
        ProductFamilyName name;
        name.readXml(family); // a partly given family still names the reference
        setFamily(name);
        return true;
    }
    if (const xercesc::DOMElement* data = firstChildElement(element, "Data")) {
        // The result is true even when the Base64 does not decode: the element did have a "Data"
        // child, and the source ends as None.
        readData(elementText(data));
        return true;
    }
    std::string text;
    if (elementTextNode(element, text)) {
        setFilePath(text);
        return true;
    }
    return false;
}

bool ImageSource::readJson(const JSON::Object& object)
{
    std::shared_ptr<JSON::Object> family;
    if (object.getObject("ProductFamily", family) && family) {
        ProductFamilyName name;
        // The result is ignored, as in readXml: an object without a usable "Version" still makes
        // this a family reference.
        name.readJson(*family);
        setFamily(name);
        return true;
    }
    std::string data;
    if (object.getString("Data", data)) {
        readData(data);
        return true;
    }
    return false;
}

void ImageSource::writeXml(xercesc::DOMElement* element) const
{
    switch (m_kind) {
    case FilePath:
        zelxml::setNodeText(element, m_text);
        break;
    case InlineBytes:
        addTextChild(element, "Data", base64Encode(m_bytes));
        break;
    case FamilyReference:
        m_family.writeXml(addChildElement(element, "ProductFamily"));
        break;
    case None:
        break;
    }
}

bool ImageSource::singleText(std::string& path) const
{
    if (m_kind != FilePath)
        return false;
    path = m_text;
    return true;
}

void ImageSource::writeJson(JSON::Object& object) const
{
    switch (m_kind) {
    case InlineBytes:
        object.addString("Data", base64Encode(m_bytes));
        break;
    case FamilyReference: {
        auto family = std::make_shared<JSON::Object>();
        m_family.writeJson(*family);
        object.addValue("ProductFamily", family);
        break;
    }
    // A file path has no object form and adds nothing here. A caller gets it from singleText and
    // writes it as a string member.
    case FilePath:
    case None:
        break;
    }
}

bool operator==(const ImageSource& a, const ImageSource& b)
{
    // With equal kinds only that kind's field is compared. Two file paths are equal even if one
    // object still holds a family from earlier use.
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case ImageSource::FilePath:
        return a.m_text == b.m_text;
    case ImageSource::InlineBytes:
        return a.m_bytes == b.m_bytes;
    case ImageSource::FamilyReference:
        return a.m_family == b.m_family;
    case ImageSource::None:
        break;
    }
    return true;
}

} // namespace ZEL::PX3
