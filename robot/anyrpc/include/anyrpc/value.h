/*
 * Holds one dynamically typed value, or a whole tree of them, in the form that call parameters and
 * results take. The low byte of the flags word names the type and the higher bits qualify it;
 * together they decide which member of the storage unions may be read, so flags and storage have
 * to change in step. Arrays and maps point to further values, which makes the structure recursive.
 * Document builds such a tree from handler events, using its friend access, and traverse takes a
 * handler for the opposite direction.
 */
#pragma once

#include "anyrpc/error.h"
#include "anyrpc/handler.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace anyrpc {

// True and false are two types rather than one type with a payload. Zero is InvalidType, so the
// initial flags_ of 0 reads as no value.
enum ValueType : std::uint32_t {
    InvalidType = 0,
    NullType = 1,
    FalseType = 2,
    TrueType = 3,
    MapType = 4,
    ArrayType = 5,
    StringType = 6,
    NumberType = 7,
    DateTimeType = 8,
    BinaryType = 9,
};

// The constants after TypeMask are single bits above the type byte, so one number can carry
// several: flags of 0x1407 are NumberType with Int32Flag and Int64Flag, and both isInt32 and
// isInt64 hold.
enum ValueFlag : std::uint32_t {
    TypeMask = 0xFF,
    BoolFlag = 0x100,
    NumberFlag = 0x200,
    Int32Flag = 0x400,
    Uint32Flag = 0x800,
    Int64Flag = 0x1000,
    Uint64Flag = 0x2000,
    FloatFlag = 0x4000,
    DoubleFlag = 0x8000,
    StringFlag = 0x100000,
    AllocFlag = 0x200000,
    InlineFlag = 0x400000,
    BinaryFlag = 0x800000,
};

// Member contains two Values and so can be defined only after Value is complete; until then Value
// may use just pointers and references to it.
struct Member;

// A tagged XML-RPC value: payload, extent and flags. Strings and binary of up to 15 bytes live
// inside the value; references (copy false) point at outside bytes that must outlive the value.
class Value {
public:
    static constexpr std::uint32_t maxArrayElements = 16777215;
    static constexpr std::uint32_t maxMapMembers = 16777216;
    static constexpr std::size_t inlineCapacity = 15;

    Value() { clearFields(); }
    // Only direct initialization reaches this constructor. In "Value v = MapType" the enum
    // promotes to uint32_t and selects that constructor with 4.
    explicit Value(ValueType type);
    Value(bool value);
    Value(std::int32_t value);
    Value(std::uint32_t value);
    Value(double value);
    Value(const std::string& text);
    // Without this overload a string literal would convert to bool in preference to std::string.
    Value(const char* text, bool copy = true);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    ValueType getType() const { return static_cast<ValueType>(flags_ & TypeMask); }
    std::uint32_t flags() const { return flags_; }
    bool isInvalid() const { return getType() == InvalidType; }
    bool isValid() const { return getType() != InvalidType; }
    bool isNull() const { return getType() == NullType; }
    bool isBool() const { return (flags_ & BoolFlag) != 0; }
    bool isTrue() const { return getType() == TrueType; }
    bool isMap() const { return getType() == MapType; }
    bool isArray() const { return getType() == ArrayType; }
    bool isString() const { return getType() == StringType; }
    bool isNumber() const { return getType() == NumberType; }
    bool isDateTime() const { return getType() == DateTimeType; }
    bool isBinary() const { return getType() == BinaryType; }
    bool isInt32() const { return isNumber() && (flags_ & Int32Flag); }
    bool isUint32() const { return isNumber() && (flags_ & Uint32Flag); }
    bool isInt64() const { return isNumber() && (flags_ & Int64Flag); }
    bool isUint64() const { return isNumber() && (flags_ & Uint64Flag); }
    bool isDouble() const { return isNumber() && (flags_ & DoubleFlag); }

    void setInvalid();
    void setNull();
    void setBool(bool value);
    void setInt(std::int32_t value);
    void setUint(std::uint32_t value);
    void setInt64(std::int64_t value);
    void setUint64(std::uint64_t value);
    void setDouble(double value);
    void setDateTime(std::int64_t seconds);

    void setString(const std::string& text) { setString(text.data(), text.size(), true); }
    void setString(const char* text);
    void setString(const char* text, std::size_t length, bool copy);
    const char* getString() const;
    std::size_t getStringLength() const;

    void setBinary(const unsigned char* data, std::size_t length, bool copy);
    const unsigned char* getBinary() const;
    std::size_t getBinaryLength() const;

    // Gives false for a value of another type instead of failing; test isBool first where the
    // difference matters.
    bool getBool() const { return isTrue(); }
    std::int32_t getInt() const;
    // Converts modulo 2^32: when getInt gives -1, the result is 4294967295.
    std::uint32_t getUint() const { return static_cast<std::uint32_t>(getInt()); }
    std::int64_t getInt64() const;
    std::uint64_t getUint64() const;
    double getDouble() const;
    std::int64_t getDateTime() const;

    void setArray();
    void setMap();
    std::size_t size() const;
    Value& operator[](std::size_t index);
    // Keeps value[0] unambiguous, since a literal 0 would also convert to a null name pointer. A
    // negative index wraps to a huge size_t.
    Value& operator[](int index) { return (*this)[static_cast<std::size_t>(index)]; }
    const Value& at(std::size_t index) const;
    void pushBack(Value& value);
    // The named parameter is an lvalue, so this calls the overload above and not itself.
    void pushBack(Value&& value) { pushBack(value); }
    void reserve(std::size_t n);
    void resize(std::size_t n);

    std::size_t memberCount() const;
    // The first member whose key matches, or nullptr.
    Value* findMember(const Value& key);
    Value* findMember(const char* key);
    const Value* findMember(const char* key) const;
    Value& addMember(const char* text, std::size_t length, bool copy);
    Value& operator[](const char* name);
    // Passing c_str() ends the name at its first zero byte.
    Value& operator[](const std::string& name) { return (*this)[name.c_str()]; }
    Member& memberAt(std::size_t index);
    const Member& memberAt(std::size_t index) const;

    void traverse(Handler& handler) const;

    // The in-place base64 decoding of a string value (the type name "AnyRpcBase64").
    void decodeBase64InPlace();

    // The first 16 bytes, for callers that inspect inline storage.
    const unsigned char* rawBytes() const { return reinterpret_cast<const unsigned char*>(&data_); }

private:
    struct Counts {
        std::uint32_t count;
        std::uint32_t capacity;
    };
    union Payload {
        std::int64_t i;
        std::uint64_t u;
        double d;
        char* text;
        const char* constText;
        Value* elements;
        Member* members;
    };
    // Text and binary need a byte length, arrays and maps a count with a capacity; the type tells
    // which one is valid.
    union Extent {
        std::uint64_t length;
        Counts counts;
    };
    struct Fields {
        Payload payload;
        Extent extent;
    };
    // Inline bytes overlay payload and extent: 15 characters and a terminating zero fill all 16,
    // so neither field is readable then.
    union Data {
        Fields f;
        char bytes[16];
    };

    void clearFields();
    void release();
    void copyFrom(const Value& other);
    void setBytes(const char* data, std::size_t length, bool copy, std::uint32_t kindFlags, ValueType type,
        bool zeroTerminate);
    const char* bytes() const;
    std::size_t byteLength() const;
    // Growing may move the elements, so keep no pointer or reference to one across an append.
    void growArray();
    void setArrayCapacity(std::size_t capacity);
    Member* appendMember();
    [[noreturn]] void typeError(const char* text) const;

    Data data_;
    std::uint32_t flags_ = 0;

    friend class Document;
};

struct Member {
    Value key;
    Value value;
};

} // namespace anyrpc
