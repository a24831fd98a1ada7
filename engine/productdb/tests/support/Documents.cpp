/*
 * Turns test text into XML or JSON trees and back, so that readers and writers can be checked by
 * round trips. An Xml object keeps its document, and the root elements it hands out belong to that
 * document, so they must not be used after the holder is gone or has parsed or created another.
 * JSON objects are instead returned with shared ownership.
 */
#include "support/Documents.h"

#include <gtest/gtest.h>

namespace productdb_test {

xercesc::DOMElement* Xml::parse(const std::string& text)
{
    m_document.parse(text.data(), text.size());
    xercesc::DOMElement* root = nullptr;
    m_document.element(root, -1);
    return root;
}

xercesc::DOMElement* Xml::create(const std::string& rootName)
{
    m_document.create(rootName);
    xercesc::DOMElement* root = nullptr;
    m_document.element(root, -1);
    return root;
}

std::string Xml::text() const
{
    std::vector<std::uint8_t> bytes;
    if (!zelxml::serialize(m_document, bytes))
        return std::string();
    return std::string(bytes.begin(), bytes.end());
}

xercesc::DOMElement* Xml::reparse()
{
    return parse(text());
}

std::shared_ptr<ZEL::PX3::JSON::Object> parseJson(const std::string& text)
{
    ZEL::PX3::JSON::ObjectBase* root = nullptr;
    const bool parsed = ZEL::PX3::JSON::parseText(root, text);
    // Takes the root before any check, so a failed parse or a root that is no object is freed on
    // return. It is released only once the shared pointer is about to take over.
    std::unique_ptr<ZEL::PX3::JSON::ObjectBase> owned(root);
    auto* object = dynamic_cast<ZEL::PX3::JSON::Object*>(root);
    if (!parsed || !object)
        return nullptr;
    owned.release();
    return std::shared_ptr<ZEL::PX3::JSON::Object>(object);
}

std::string jsonText(const ZEL::PX3::JSON::Object& object)
{
    std::string text;
    EXPECT_TRUE(ZEL::PX3::JSON::writeText(object, text));
    return text;
}

std::shared_ptr<ZEL::PX3::JSON::Object> reparseJson(const ZEL::PX3::JSON::Object& object)
{
    const std::string text = jsonText(object);
    auto parsed = parseJson(text);
    EXPECT_TRUE(parsed) << text;
    return parsed;
}

} // namespace productdb_test
