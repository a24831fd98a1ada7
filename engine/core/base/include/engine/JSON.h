#pragma once

#include <gp/Path.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// The engine's own JSON dialect and tree. The dialect differs from standard JSON: only the escapes
// \\ and \" exist, items may also be separated by white space alone ([1 2]), "[ ]" and "{ }" are
// not accepted, and nan / inf / infinity are numbers.
namespace ZEL::PX3::JSON {

class ObjectBase;
class Object;
class Array;

struct Null {
    friend bool operator==(Null, Null) { return true; }
};

// The kinds, numbered as the index of the variant: 0 text, 1 number, 2 boolean, 3 null, 4 object,
// 5 array. A default value is an empty text.
using Value = std::variant<std::string, double, bool, Null, std::shared_ptr<Object>, std::shared_ptr<Array>>;
enum Kind : std::int32_t {
    TextKind = 0,
    NumberKind = 1,
    BoolKind = 2,
    NullKind = 3,
    ObjectKind = 4,
    ArrayKind = 5
};
inline Kind kindOf(const Value& value) { return Kind(value.index()); }

// A container: its enclosing container (never owning; null for a root) and the member name that
// was current when it was opened (empty for a root and for containers made by writers).
class ObjectBase {
public:
    explicit ObjectBase(ObjectBase* parent = nullptr, std::string name = std::string())
        : parent(parent)
        , name(std::move(name))
    {
    }
    virtual ~ObjectBase() = default;

    ObjectBase* parent;
    std::string name;
};

// Members by name plus their names in the order they were added. Adding a name that is already
// there lists it a second time but keeps the first value.
class Object : public ObjectBase {
public:
    explicit Object(ObjectBase* parent = nullptr, std::string name = std::string())
        : ObjectBase(parent, std::move(name))
    {
    }

    void add(const std::string& name, const std::shared_ptr<Object>& object);
    void add(const std::string& name, const Value& value);
    void add(const std::string& name, Value&& value);
    void addString(const std::string& name, const std::string& value);
    void addNumber(const std::string& name, double value);
    void addBool(const std::string& name, bool value);
    // The object shares the container with the caller: later changes show in the member.
    void addValue(const std::string& name, const std::shared_ptr<Array>& value);
    void addValue(const std::string& name, const std::shared_ptr<Object>& value);
    bool hasMember(const std::string& name) const;

    // False, with the out value unchanged, when the member is missing or of another kind. A
    // number reads as a double; a boolean only from a boolean member.
    bool getString(const std::string& name, std::string& out) const;
    bool getNumber(const std::string& name, double& out) const;
    bool getBool(const std::string& name, bool& out) const;
    bool getArray(const std::string& name, std::shared_ptr<Array>& out) const;
    bool getObject(const std::string& name, std::shared_ptr<Object>& out) const;

    // The member's value, or null.
    const Value* find(const std::string& name) const;
    void clear();

    const std::vector<std::string>& memberOrder() const { return m_order; }
    const std::map<std::string, Value>& members() const { return m_members; }

private:
    std::vector<std::string> m_order;
    std::map<std::string, Value> m_members;
};

// Values in order; an element is asked for by kind and gives nothing when of another kind.
class Array : public ObjectBase {
public:
    explicit Array(ObjectBase* parent = nullptr, std::string name = std::string())
        : ObjectBase(parent, std::move(name))
    {
    }

    void append(const Value& value) { elements.push_back(value); }
    void append(Value&& value) { elements.push_back(std::move(value)); }
    std::size_t size() const { return elements.size(); }

    bool getObject(std::size_t index, std::shared_ptr<Object>& out) const;
    bool getArray(std::size_t index, std::shared_ptr<Array>& out) const;
    bool getString(std::size_t index, std::string& out) const;
    bool getNumber(std::size_t index, double& out) const;
    bool getBool(std::size_t index, bool& out) const;

    std::vector<Value> elements;
};

// Parse entry points. Each first deletes what the root slot holds and empties it. True only when
// the whole input is one document of the dialect; then the slot holds the root container (or stays
// empty for a document that is a single text, number, boolean or null) and the caller owns it. On
// any failure, nesting deeper than maxDepth included, nothing is kept and nothing is thrown.
constexpr int maxDepth = 256;
bool parseText(ObjectBase*& root, const std::string& text);
bool parseBuffer(ObjectBase*& root, const char* data, std::size_t size);
bool parseBuffer(ObjectBase*& root, const std::vector<std::uint8_t>& bytes);
// Reads a file, or an item of a container file when the path names one; an empty or unreadable
// file gives false.
bool parseFile(ObjectBase*& root, const ZEL::GP::Path& path);

// Prints a tree in member order in the dialect, without white space. False, with `out` unchanged,
// when a text holds a carriage return or line feed: the dialect cannot express it.
bool writeText(const ObjectBase& root, std::string& out);
bool writeFile(const ObjectBase& root, const ZEL::GP::Path& path);

// Appends the UTF-8 form (1 to 4 bytes) of a code point; above U+10FFFF throws std::runtime_error
// "Invalid UTF-32 code point U+<hex>".
void appendUtf8(std::string& out, std::uint32_t codePoint);

} // namespace ZEL::PX3::JSON
