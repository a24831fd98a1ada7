/*
 * Turns a tree of JSON values into compact text, with no whitespace between tokens, and can store
 * that text in a file. The walk starts at the root: container writes objects and arrays and hands
 * each element to value, which returns to container for nested ones, so the recursion is as deep
 * as the tree. Each step appends to one shared string, and a false from any step ends the whole
 * walk.
 */
#include "engine/JSON.h"

#include "FileWriting.h"

#include <gp/FileStream.h>

#include <charconv>
#include <cmath>

namespace ZEL::PX3::JSON {

namespace {

class Writer {
public:
    explicit Writer(std::string& out)
        : m_out(out) {}

    // Returns false for a node that is neither an Object nor an Array. After a failure the output
    // holds a half-written text, which is why writeText gives the Writer a string of its own.
    bool container(const ObjectBase& node)
    {
        if (const auto* object = dynamic_cast<const Object*>(&node)) {
            m_out += '{';
            bool first = true;
            for (const std::string& name : object->memberOrder()) {
                const Value* value = object->find(name);
                // A listed name without a value is skipped before the comma is written, so it
                // leaves no empty place between two members.
                if (value == nullptr)
                    continue;
                if (!first)
                    m_out += ',';
                first = false;
                if (!text(name))
                    return false;
                m_out += ':';
                if (!this->value(*value))
                    return false;
            }
            m_out += '}';
            return true;
        }
        if (const auto* array = dynamic_cast<const Array*>(&node)) {
            m_out += '[';
            bool first = true;
            for (const Value& element : array->elements) {
                if (!first)
                    m_out += ',';
                first = false;
                if (!value(element))
                    return false;
            }
            m_out += ']';
            return true;
        }
        return false;
    }

private:
    bool value(const Value& value)
    {
        switch (kindOf(value)) {
        case TextKind:
            return text(std::get<std::string>(value));
        case NumberKind:
            number(std::get<double>(value));
            return true;
        case BoolKind:
            m_out += std::get<bool>(value) ? "true" : "false";
            return true;
        case NullKind:
            m_out += "null";
            return true;
        case ObjectKind: {
            const auto& object = std::get<std::shared_ptr<Object>>(value);
            // An empty pointer is written as null and does not fail the document.
            return object ? container(*object) : (m_out += "null", true);
        }
        case ArrayKind: {
            const auto& array = std::get<std::shared_ptr<Array>>(value);
            return array ? container(*array) : (m_out += "null", true);
        }
        }
        return false;
    }

    bool text(const std::string& text)
    {
        m_out += '"';
        for (char c : text) {
            // A line break fails the whole document instead of being escaped. A quote or backslash
            // gets a backslash in front: a"b goes out as "a\"b".
            if (c == '\r' || c == '\n')
                return false;
            if (c == '"' || c == '\\')
                m_out += '\\';
            m_out += c;
        }
        m_out += '"';
        return true;
    }

    void number(double number)
    {
        // Libraries differ in how they spell a NaN, some with a sign or suffix, so one spelling is
        // fixed here.
        if (std::isnan(number)) {
            m_out += "nan";
            return;
        }
        // The shortest text that reads back as the same double; "inf" and "-inf" read back too.
        char buffer[64];
        // The shortest form of a double needs at most 24 characters, such as
        // -1.7976931348623157e+308, so the buffer cannot run out and the error code is not looked
        // at.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        m_out.append(buffer, result.ptr);
    }

    std::string& m_out;
};

} // namespace

bool writeText(const ObjectBase& root, std::string& out)
{
    std::string text;
    if (!Writer(text).container(root))
        return false;
    out = std::move(text);
    return true;
}

bool writeFile(const ObjectBase& root, const ZEL::GP::Path& path)
{
    std::string text;
    // The text is complete before the file is opened, so a tree that cannot be written leaves an
    // existing file untouched.
    if (!writeText(root, text))
        return false;
    ZEL::GP::FileStream stream;
    if (!openForWriting(stream, path))
        return false;
    const bool written = stream.write(text.data(), text.size()) == text.size();
    stream.close();
    return written;
}

} // namespace ZEL::PX3::JSON
