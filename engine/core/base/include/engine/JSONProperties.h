#pragma once

#include "engine/JSON.h"
#include "engine/Requirement.h"

#include <zelxml/ElementCursor.h>

#include <memory>
#include <string>

// Reading and writing product-info values through the JSON tree and XML elements. The value types
// (properties, pictures, family names) bring their own per-platform readers and writers:
//   void  readJsonText(const std::string&)          a single value given as a text member
//   bool  readJson(const JSON::Object&)             a value given as an object
//   bool  singleText(std::string&) const            true (with the text) when written as a text
//   void  writeJson(JSON::Object&) const            fills an object
//   bool  readXml(const xercesc::DOMElement*)       reads one element
namespace ZEL::PX3 {

// A text member becomes the single value; an object member is read by the value itself.
template <class Property>
bool readStringProperty(const JSON::Object& object, const std::string& name, Property& property)
{
    const JSON::Value* value = object.find(name);
    if (value == nullptr)
        return false;
    if (const auto* text = std::get_if<std::string>(value)) {
        property.readJsonText(*text);
        return true;
    }
    if (const auto* member = std::get_if<std::shared_ptr<JSON::Object>>(value))
        return *member && property.readJson(**member);
    return false;
}

template <class Record>
bool readObjectMember(const JSON::Object& object, const std::string& name, Record& record)
{
    std::shared_ptr<JSON::Object> member;
    return object.getObject(name, member) && member && record.readJson(*member);
}

// A single text value as a text member; anything else as an object that the property fills.
template <class Property>
bool writePropertyMember(JSON::Object& object, const std::string& name, const Property& property)
{
    std::string text;
    if (property.singleText(text)) {
        object.addString(name, text);
        return true;
    }
    auto member = std::make_shared<JSON::Object>(&object);
    property.writeJson(*member);
    object.add(name, member);
    return true;
}

template <class Record>
bool writeObjectMember(JSON::Object& object, const std::string& name, const Record& record)
{
    auto member = std::make_shared<JSON::Object>(&object);
    record.writeJson(*member);
    object.add(name, member);
    return true;
}

// Reads the first child element of that name whose platform attributes admit the running system.
// The cursor ends on the element it started on, whether found or not.
template <class Property>
bool findPlatformElement(zelxml::ElementCursor& cursor, const char* name, Property& property)
{
    if (!cursor.toFirstChild(name))
        return false;
    xercesc::DOMNode* node = cursor.current();
    bool found = false;
    do {
        if (matchesPlatformXml(runningOsVersion(), node)) {
            property.readXml(static_cast<const xercesc::DOMElement*>(node));
            found = true;
            break;
        }
    } while (cursor.toNextSibling(name, node));
    cursor.toParent();
    return found;
}

} // namespace ZEL::PX3
