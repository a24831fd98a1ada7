/*
 * Stores and reads the members and elements of a JSON tree, and writes code points as UTF-8. An
 * object keeps its values in a map and, beside it, the names in the order they were added; the
 * adding methods all end in an overload taking a Value, which fills both. Typed reads share two
 * helpers that answer false and leave the out value alone when the item is absent or of another
 * type.
 */
#include "engine/JSON.h"

#include <cstdio>
#include <stdexcept>

namespace ZEL::PX3::JSON {

namespace {

template <class T, class Map>
bool getAs(const Map& members, const std::string& name, T& out)
{
    const auto found = members.find(name);
    if (found == members.end())
        return false;
    // The stored type must be exactly T, as nothing is converted: a number asked for as a string
    // gives false. For arrays and objects the copy is a shared pointer, so the caller gets the
    // same container and not a duplicate.
    if (const T* value = std::get_if<T>(&found->second)) {
        out = *value;
        return true;
    }
    return false;
}

template <class T>
bool elementAs(const std::vector<Value>& elements, std::size_t index, T& out)
{
    // The index is checked first because the vector's operator[] does not check it.
    if (index >= elements.size())
        return false;
    if (const T* value = std::get_if<T>(&elements[index])) {
        out = *value;
        return true;
    }
    return false;
}

} // namespace

// The object is shared with the caller, and its own parent and name are not set here; the
// grammar's beginObject sets them itself.
void Object::add(const std::string& name, const std::shared_ptr<Object>& object)
{
    add(name, Value(object));
}

void Object::add(const std::string& name, const Value& value)
{
    m_order.push_back(name);
    // emplace does not replace a value stored earlier under this name, yet the line above lists
    // the name again.
    m_members.emplace(name, value);
}

// The grammar's addMember comes here, so a finished member is moved in without copying its text.
void Object::add(const std::string& name, Value&& value)
{
    m_order.push_back(name);
    m_members.emplace(name, std::move(value));
}

void Object::addString(const std::string& name, const std::string& value)
{
    add(name, Value(value));
}

void Object::addNumber(const std::string& name, double value)
{
    add(name, Value(value));
}

void Object::addBool(const std::string& name, bool value)
{
    add(name, Value(value));
}

void Object::addValue(const std::string& name, const std::shared_ptr<Array>& value)
{
    add(name, Value(value));
}

void Object::addValue(const std::string& name, const std::shared_ptr<Object>& value)
{
    add(name, Value(value));
}

bool Object::hasMember(const std::string& name) const
{
    return m_members.count(name) != 0;
}

bool Object::getString(const std::string& name, std::string& out) const { return getAs(m_members, name, out); }
bool Object::getNumber(const std::string& name, double& out) const { return getAs(m_members, name, out); }
bool Object::getBool(const std::string& name, bool& out) const { return getAs(m_members, name, out); }
bool Object::getArray(const std::string& name, std::shared_ptr<Array>& out) const { return getAs(m_members, name, out); }
bool Object::getObject(const std::string& name, std::shared_ptr<Object>& out) const { return getAs(m_members, name, out); }

// The pointer leads into the map itself, so it must not be used after clear().
const Value* Object::find(const std::string& name) const
{
    const auto found = m_members.find(name);
    return found == m_members.end() ? nullptr : &found->second;
}

void Object::clear()
{
    m_order.clear();
    m_members.clear();
}

bool Array::getObject(std::size_t index, std::shared_ptr<Object>& out) const { return elementAs(elements, index, out); }
bool Array::getArray(std::size_t index, std::shared_ptr<Array>& out) const { return elementAs(elements, index, out); }
bool Array::getString(std::size_t index, std::string& out) const { return elementAs(elements, index, out); }
bool Array::getNumber(std::size_t index, double& out) const { return elementAs(elements, index, out); }
bool Array::getBool(std::size_t index, bool& out) const { return elementAs(elements, index, out); }

// The first byte tells the length and each further one carries six bits: U+00E9 gives C3 A9,
// U+20AC gives E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint <= 0x10FFFF) {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        // Nothing has been appended when this throws. Eight hexadecimal digits at most fit the
        // buffer easily.
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", codePoint);
        throw std::runtime_error(std::string("Invalid UTF-32 code point U+") + hex);
    }
}

} // namespace ZEL::PX3::JSON
