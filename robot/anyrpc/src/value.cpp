/*
 * Implements a variant value that holds null, booleans, numbers, dates, text, binary data, arrays
 * or maps. data_ holds either short bytes inline or a payload with a length or element counts, and
 * flags_ tells the type, the storage form and which number types fit. Setters go through
 * release(), which frees what is owned and leaves the value invalid, and then store the new
 * content. Arrays and maps are malloc blocks of Value and Member objects, built and destroyed by
 * hand. traverse() walks the tree and reports it to a Handler.
 */
#include "base64.h"
#include "anyrpc/value.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace anyrpc {

namespace {

// A zero fits all number types, and cleared fields read as 0 both as an integer and as a double,
// so all the number flags can be set at once.
constexpr std::uint32_t numberZeroFlags = DoubleFlag | FloatFlag | Uint64Flag | Int64Flag | Uint32Flag | Int32Flag
    | NumberFlag | NumberType;

// Marks each integer type that can hold the value, so that later reads needn't check ranges.
// 3000000000 gets Int64, Uint64 and Uint32 but not Int32, while -1 gets Int64 and Int32.
std::uint32_t int64Flags(std::int64_t v)
{
    std::uint32_t flags = NumberFlag | NumberType | Int64Flag;
    if (v >= 0) {
        flags |= Uint64Flag;
        if (v <= 0xFFFFFFFFLL)
            flags |= Uint32Flag;
    }
    if (v >= INT32_MIN && v <= INT32_MAX)
        flags |= Int32Flag;
    return flags;
}

// The unsigned counterpart works from upper bounds alone: 2^63 and above keep just Uint64Flag,
// because the same bits read as signed would be negative.
std::uint32_t uint64Flags(std::uint64_t v)
{
    std::uint32_t flags = NumberFlag | NumberType | Uint64Flag;
    if (v < (1ULL << 63))
        flags |= Int64Flag;
    if (v < (1ULL << 32))
        flags |= Uint32Flag;
    if (v < (1ULL << 31))
        flags |= Int32Flag;
    return flags;
}

void* allocate(std::size_t bytes)
{
    // malloc(0) may return null, which would look like a failure, so at least one byte is
    // requested.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (!block)
        throw AnyRpcException(AnyRpcErrorMemoryAllocation, "Data allocation failed");
    return block;
}

void* reallocate(void* block, std::size_t bytes)
{
    void* grown = std::realloc(block, bytes == 0 ? 1 : bytes);
    // On failure realloc leaves the old block alone, and the throw comes before the caller stores
    // a new pointer, so the value still owns its old data.
    if (!grown)
        throw AnyRpcException(AnyRpcErrorMemoryAllocation, "Data allocation failed");
    return grown;
}

std::string tooManyElements(std::size_t n)
{
    return "Too many elements, size=" + std::to_string(n) + ", capacity=16777216";
}

} // namespace

// The base version refuses a map opened without a count. XmlReader opens its maps and arrays this
// way, so a handler used with it needs its own versions of these two calls.
void Handler::startMap() { throw AnyRpcException(AnyRpcErrorIllegalCall, "Illegal call"); }
void Handler::startArray() { throw AnyRpcException(AnyRpcErrorIllegalCall, "Illegal call"); }

// Wipes the fields without freeing anything. Call it just for content that is new, already freed
// or handed to another value; otherwise owned memory leaks. Zeroed fields also mean null pointers
// and counts of 0, which the growth code relies on.
void Value::clearFields()
{
    std::memset(&data_, 0, sizeof data_);
    flags_ = InvalidType;
}

Value::Value(ValueType type)
{
    // Needed before the switch because setBytes calls release(), which decides by flags_ what to
    // free. The other constructors clear first for the same reason.
    clearFields();
    switch (type) {
    case InvalidType: break;
    case NullType: flags_ = NullType; break;
    case FalseType: flags_ = BoolFlag | FalseType; break;
    case TrueType: flags_ = BoolFlag | TrueType; break;
    case MapType: flags_ = MapType; break;
    case ArrayType: flags_ = ArrayType; break;
    case StringType: setBytes("", 0, true, StringFlag, StringType, true); break;
    case NumberType: flags_ = numberZeroFlags; break;
    case DateTimeType: flags_ = DateTimeType; break;
    case BinaryType: setBytes("", 0, true, BinaryFlag, BinaryType, false); break;
    default: throw AnyRpcException(AnyRpcErrorInvalidType, numbered("Illegal type=", type));
    }
}

Value::Value(bool value)
{
    clearFields();
    setBool(value);
}
Value::Value(std::int32_t value)
{
    clearFields();
    setInt(value);
}
Value::Value(std::uint32_t value)
{
    clearFields();
    setUint(value);
}
Value::Value(double value)
{
    clearFields();
    setDouble(value);
}
Value::Value(const std::string& text)
{
    clearFields();
    setString(text);
}
// With copy false the value just keeps the pointer, so the text has to outlive it.
Value::Value(const char* text, bool copy)
{
    clearFields();
    setString(text, std::strlen(text), copy);
}

Value::Value(const Value& other)
{
    clearFields();
    copyFrom(other);
}

Value::Value(Value&& other) noexcept
{
    data_ = other.data_;
    flags_ = other.flags_;
    other.clearFields();
    // The source ends up as null rather than invalid, so it can still be traversed.
    other.flags_ = NullType;
}

Value::~Value() { release(); }

Value& Value::operator=(const Value& other)
{
    // Copying a value onto itself throws, while moving it onto itself does nothing.
    if (this == &other)
        throw AnyRpcException(AnyRpcErrorSelfAssignment, "Can't set equal to itself");
    // The copy is complete before the old content is released. A failed copy therefore leaves this
    // value as it was, and assigning one of its own elements to it works.
    Value copy(other);
    *this = std::move(copy);
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this == &other)
        return *this;
    release();
    data_ = other.data_;
    flags_ = other.flags_;
    other.clearFields();
    other.flags_ = NullType;
    return *this;
}

// Frees what the value owns and leaves it invalid. Elements and members are destroyed one by one
// before their block is freed, since they may own memory themselves; this recurses through nested
// values. Text that is inline or merely referenced is not freed.
void Value::release()
{
    const ValueType type = getType();
    if (type == ArrayType) {
        for (std::uint32_t i = 0; i < data_.f.extent.counts.count; ++i)
            data_.f.payload.elements[i].~Value();
        std::free(data_.f.payload.elements);
    } else if (type == MapType) {
        for (std::uint32_t i = 0; i < data_.f.extent.counts.count; ++i)
            data_.f.payload.members[i].~Member();
        std::free(data_.f.payload.members);
    } else if ((type == StringType || type == BinaryType) && (flags_ & AllocFlag) && !(flags_ & InlineFlag)) {
        std::free(data_.f.payload.text);
    }
    clearFields();
}

// Makes a deep copy into a value whose fields were just cleared; old content would not be released
// here. Text and binary data that the source merely refers to become owned copies, so the result
// does not depend on the source's buffers.
void Value::copyFrom(const Value& other)
{
    switch (other.getType()) {
    case StringType: setBytes(other.bytes(), other.byteLength(), true, StringFlag, StringType, true); break;
    case BinaryType: setBytes(other.bytes(), other.byteLength(), true, BinaryFlag, BinaryType, false); break;
    case ArrayType: {
        const std::uint32_t count = other.data_.f.extent.counts.count;
        if (count >= maxMapMembers)
            throw AnyRpcException(AnyRpcErrorMemoryAllocation, tooManyElements(count));
        flags_ = ArrayType;
        setArrayCapacity(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            new (&data_.f.payload.elements[i]) Value(other.data_.f.payload.elements[i]);
            // Raised after the element is built, so the count doesn't cover raw memory.
            data_.f.extent.counts.count = i + 1;
        }
        break;
    }
    case MapType: {
        flags_ = MapType;
        for (std::uint32_t i = 0; i < other.data_.f.extent.counts.count; ++i) {
            const Member& source = other.data_.f.payload.members[i];
            // A key that isn't a string is copied as an empty one.
            const char* key = source.key.isString() ? source.key.getString() : "";
            addMember(key, std::strlen(key), true) = source.value;
        }
        break;
    }
    default:
        // The remaining types own no memory, so copying the fields is enough.
        data_ = other.data_;
        flags_ = other.flags_;
    }
}

// Stores bytes in one of three forms: a plain reference when copy is false, inline when they fit
// within inlineCapacity, or an owned block. AllocFlag marks both copied forms and InlineFlag the
// inline one, so release() frees a block just when AllocFlag stands alone.
void Value::setBytes(const char* data, std::size_t length, bool copy, std::uint32_t kindFlags, ValueType type,
    bool zeroTerminate)
{
    Data fresh;
    std::memset(&fresh, 0, sizeof fresh);
    std::uint32_t flags = kindFlags | type;
    if (!copy) {
        fresh.f.payload.constText = data;
        fresh.f.extent.length = length;
    } else if (length <= inlineCapacity) {
        std::memcpy(fresh.bytes, data, length);
        // Byte 15 holds the unused room, not the length, so it is 0 when the text fills
        // inlineCapacity. For shorter text the zero fill above supplies the terminator.
        fresh.bytes[15] = static_cast<char>(inlineCapacity - length);
        flags |= AllocFlag | InlineFlag;
    } else {
        // Text gets one extra byte for its terminator, which is not part of the stored length;
        // binary data gets none.
        char* block = static_cast<char*>(allocate(length + (zeroTerminate ? 1 : 0)));
        std::memcpy(block, data, length);
        if (zeroTerminate)
            block[length] = 0;
        fresh.f.payload.text = block;
        fresh.f.extent.length = length;
        flags |= AllocFlag;
    }
    // Released last, because data may point into this value's own bytes while they are being
    // copied, and because a failed allocation should leave the old content in place.
    release();
    data_ = fresh;
    flags_ = flags;
}

// Inline bytes lie inside the object itself, so a pointer returned for them goes stale when the
// value moves or its array is reallocated.
const char* Value::bytes() const
{
    return (flags_ & InlineFlag) ? data_.bytes : data_.f.payload.constText;
}

std::size_t Value::byteLength() const
{
    return (flags_ & InlineFlag) ? inlineCapacity - static_cast<unsigned char>(data_.bytes[15])
                                 : static_cast<std::size_t>(data_.f.extent.length);
}

void Value::typeError(const char* text) const
{
    throw AnyRpcException(AnyRpcErrorInvalidType, numbered(text, getType()));
}

void Value::setInvalid() { release(); }
void Value::setNull()
{
    release();
    flags_ = NullType;
}
void Value::setBool(bool value)
{
    release();
    flags_ = BoolFlag | (value ? TrueType : FalseType);
}

// Goes through the 64-bit setter so that all fitting number flags are worked out in one place.
void Value::setInt(std::int32_t value) { setInt64(value); }
void Value::setUint(std::uint32_t value) { setUint64(value); }

void Value::setInt64(std::int64_t value)
{
    release();
    data_.f.payload.i = value;
    flags_ = int64Flags(value);
}

void Value::setUint64(std::uint64_t value)
{
    release();
    data_.f.payload.u = value;
    flags_ = uint64Flags(value);
}

void Value::setDouble(double value)
{
    release();
    data_.f.payload.d = value;
    // No integer flags are set even for a whole number, so 2.0 is still reported as a double by
    // traverse().
    flags_ = DoubleFlag | FloatFlag | NumberFlag | NumberType;
}

void Value::setDateTime(std::int64_t seconds)
{
    release();
    data_.f.payload.i = seconds;
    // Uses the same payload field as integers but carries no number flags.
    flags_ = DateTimeType;
}

void Value::setString(const char* text) { setString(text, std::strlen(text), true); }

void Value::setString(const char* text, std::size_t length, bool copy)
{
    // Text that is merely referenced must already end in a zero, since getString() hands out the
    // pointer as it is. The check reads text[length], so that byte must be readable.
    if (!copy && text[length] != 0)
        throw AnyRpcException(AnyRpcErrorStringNotTerminated, "String not null terminated");
    setBytes(text, length, copy, StringFlag, StringType, true);
}

const char* Value::getString() const
{
    if (!isString())
        typeError("Not String, type=");
    return bytes();
}

std::size_t Value::getStringLength() const
{
    if (!isString())
        typeError("Not String, type=");
    return byteLength();
}

void Value::setBinary(const unsigned char* data, std::size_t length, bool copy)
{
    setBytes(reinterpret_cast<const char*>(data), length, copy, BinaryFlag, BinaryType, false);
}

const unsigned char* Value::getBinary() const
{
    if (!isBinary())
        typeError("Not Binary, type=");
    return reinterpret_cast<const unsigned char*>(bytes());
}

std::size_t Value::getBinaryLength() const
{
    if (!isBinary())
        typeError("Not Binary, type=");
    return byteLength();
}

// Returns 0 for anything that isn't a number, where getDouble() throws. Integers keep their low 32
// bits, so 4294967297 gives 1. Doubles are cut toward zero, so 2.9 gives 2.
std::int32_t Value::getInt() const
{
    if (!isNumber())
        return 0;
    if (flags_ & (Int64Flag | Uint64Flag))
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(data_.f.payload.u));
    const double d = data_.f.payload.d;
    // Outside the int range, and for NaN, the result is 0, because converting such a double would
    // be undefined.
    return d >= INT32_MIN && d <= INT32_MAX ? static_cast<std::int32_t>(d) : 0;
}

std::int64_t Value::getInt64() const
{
    if (!isNumber())
        return 0;
    if (flags_ & (Int64Flag | Uint64Flag))
        return data_.f.payload.i;
    return static_cast<std::int64_t>(data_.f.payload.d);
}

// An integer's bits survive the detour through the signed type, so 2^64-1, which getInt64() shows
// as -1, comes back whole.
std::uint64_t Value::getUint64() const { return static_cast<std::uint64_t>(getInt64()); }

double Value::getDouble() const
{
    if (!isNumber())
        typeError("Not number, type=");
    if (flags_ & DoubleFlag)
        return data_.f.payload.d;
    // Signed comes before unsigned: negative numbers have just Int64Flag, while values from 2^63
    // up lack it and fall through to the unsigned read.
    if (flags_ & Int64Flag)
        return static_cast<double>(data_.f.payload.i);
    return static_cast<double>(data_.f.payload.u);
}

std::int64_t Value::getDateTime() const { return isDateTime() ? data_.f.payload.i : 0; }

void Value::setArray()
{
    release();
    flags_ = ArrayType;
}
void Value::setMap()
{
    release();
    flags_ = MapType;
}

std::size_t Value::size() const
{
    if (!isArray())
        typeError("Not Array, type=");
    return data_.f.extent.counts.count;
}

// Changes the room, not the count, and must not be given less than the current count. realloc
// moves the elements as raw bytes without constructors; this works because a Value holds no
// pointer into itself, as bytes() computes the inline address on each call. References to elements
// go stale.
void Value::setArrayCapacity(std::size_t capacity)
{
    data_.f.payload.elements = static_cast<Value*>(reallocate(data_.f.payload.elements, capacity * sizeof(Value)));
    data_.f.extent.counts.capacity = static_cast<std::uint32_t>(capacity);
}

void Value::reserve(std::size_t n)
{
    if (!isArray())
        typeError("Not Array, type=");
    if (n >= maxMapMembers)
        throw AnyRpcException(AnyRpcErrorMemoryAllocation, tooManyElements(n));
    if (n > data_.f.extent.counts.capacity)
        setArrayCapacity(n);
}

// Sets the exact element count, turning an invalid value into an array first. Room grows to
// exactly n, without the reserve that growArray() adds, so raising the size one by one reallocates
// on each step beyond the capacity.
void Value::resize(std::size_t n)
{
    if (isInvalid())
        setArray();
    if (!isArray())
        typeError("Not Array, type=");
    if (n >= maxMapMembers)
        throw AnyRpcException(AnyRpcErrorMemoryAllocation, tooManyElements(n));
    if (n > data_.f.extent.counts.capacity)
        setArrayCapacity(n);
    std::uint32_t& count = data_.f.extent.counts.count;
    // count refers to the stored field, so it is correct after each element destroyed or built,
    // even if one of the steps throws.
    while (count > n)
        data_.f.payload.elements[--count].~Value();
    while (count < n)
        new (&data_.f.payload.elements[count++]) Value();
}

// Writing past the end extends the array: index 5 on an empty array makes it six elements long.
// References obtained earlier may go stale when that reallocates.
Value& Value::operator[](std::size_t index)
{
    if (isInvalid())
        setArray();
    if (!isArray())
        typeError("Not Array, type=");
    if (index >= data_.f.extent.counts.count)
        resize(index + 1);
    return data_.f.payload.elements[index];
}

const Value& Value::at(std::size_t index) const
{
    // One shared value stands in for all indexes out of range, because a const array can't be
    // extended.
    static const Value invalid;
    if (!isArray())
        typeError("Not Array, type=");
    return index < data_.f.extent.counts.count ? data_.f.payload.elements[index] : invalid;
}

void Value::growArray()
{
    const std::uint32_t capacity = data_.f.extent.counts.capacity;
    // Starts with 16 and then adds half, rounded up: 16, 24, 36, 54. This keeps the number of
    // reallocations low for repeated pushBack() calls.
    const std::size_t grown = capacity == 0 ? 16 : capacity + (capacity + 1) / 2;
    if (grown > maxArrayElements)
        throw AnyRpcException(AnyRpcErrorMemoryAllocation, tooManyElements(grown));
    setArrayCapacity(grown);
}

// Moves from the argument, so the caller's value is null afterwards. Unlike resize(), it doesn't
// turn an invalid value into an array but throws.
void Value::pushBack(Value& value)
{
    if (!isArray())
        typeError("Not Array, type=");
    if (data_.f.extent.counts.count == data_.f.extent.counts.capacity)
        growArray();
    new (&data_.f.payload.elements[data_.f.extent.counts.count]) Value(std::move(value));
    ++data_.f.extent.counts.count;
}

std::size_t Value::memberCount() const
{
    if (!isMap())
        typeError("Not Map, type=");
    return data_.f.extent.counts.count;
}

// Adds a member with key and value still unset and returns it for the caller to fill. Pointers to
// members obtained before may be stale afterwards.
Member* Value::appendMember()
{
    Counts& counts = data_.f.extent.counts;
    if (counts.count == counts.capacity) {
        // Maps grow by a quarter, rounded up: 16, 20, 25, 32.
        std::size_t grown = counts.capacity == 0 ? 16 : counts.capacity + (counts.capacity + 3) / 4;
        if (grown > maxMapMembers)
            grown = maxMapMembers;
        // Capped at maxMapMembers, a full map gains no room, and this is where that shows.
        if (grown <= counts.count)
            throw AnyRpcException(AnyRpcErrorMemoryAllocation, "Too many members, size=" + std::to_string(counts.count) + ", capacity=" + std::to_string(counts.capacity));
        data_.f.payload.members = static_cast<Member*>(reallocate(data_.f.payload.members, grown * sizeof(Member)));
        counts.capacity = static_cast<std::uint32_t>(grown);
    }
    Member* member = new (&data_.f.payload.members[counts.count]) Member();
    ++counts.count;
    return member;
}

// Searches from the first member on and returns the first match, or null if there is none. An
// invalid value counts as an empty map; other types throw. The pointer holds until the map next
// grows or changes type.
Value* Value::findMember(const Value& key)
{
    if (!key.isString())
        throw AnyRpcException(AnyRpcErrorInvalidType, numbered("Key is not string, type=", key.getType()));
    if (isInvalid())
        return nullptr;
    const char* text = key.bytes();
    const std::size_t length = key.byteLength();
    if (!isMap())
        throw AnyRpcException(AnyRpcErrorInvalidType,
            numbered("Not map, type=", getType()) + ", find=" + std::string(text, length));
    for (std::uint32_t i = 0; i < data_.f.extent.counts.count; ++i) {
        const Value& candidate = data_.f.payload.members[i].key;
        // Comparing lengths first keeps memcmp within both keys, and keys may contain zero bytes.
        if (candidate.byteLength() == length && std::memcmp(candidate.bytes(), text, length) == 0)
            return &data_.f.payload.members[i].value;
    }
    return nullptr;
}

// The temporary key refers to the caller's text, so a lookup copies nothing.
Value* Value::findMember(const char* key) { return findMember(Value(key, false)); }

const Value* Value::findMember(const char* key) const { return const_cast<Value*>(this)->findMember(key); }

// Appends without looking for the same name, so duplicates are possible, and findMember() then
// returns the earlier one. With copy false the key text must outlive the map.
Value& Value::addMember(const char* text, std::size_t length, bool copy)
{
    if (isInvalid())
        setMap();
    if (!isMap())
        typeError("Not map, type=");
    // The key is made first, so text that setString() rejects leaves no half-filled member behind.
    Value key;
    key.setString(text, length, copy);
    Member* member = appendMember();
    member->key = std::move(key);
    return member->value;
}

Value& Value::operator[](const char* name)
{
    if (isInvalid())
        setMap();
    if (!isMap())
        throw AnyRpcException(AnyRpcErrorInvalidType, numbered("Not map, type=", getType()) + ", find=" + name);
    if (Value* found = findMember(name); found && found->isValid())
        return *found;
    // Looking up a missing name therefore adds it, with its own copy of the key.
    return addMember(name, std::strlen(name), true);
}

// Neither type nor index is checked; the caller must have a map and stay below memberCount().
Member& Value::memberAt(std::size_t index) { return data_.f.payload.members[index]; }
const Member& Value::memberAt(std::size_t index) const { return data_.f.payload.members[index]; }

// Reports the value depth first, calling itself for nested values, so stack use follows the
// nesting. Containers are announced with their count, and separators come between entries but not
// after the last. The true passed along with text and binary data asks the handler to copy, since
// the bytes belong to this value.
void Value::traverse(Handler& handler) const
{
    switch (getType()) {
    case InvalidType: throw AnyRpcException(AnyRpcErrorValueNotValid, "Invalid type during traverse");
    case NullType: handler.nullValue(); break;
    case FalseType: handler.boolFalse(); break;
    case TrueType: handler.boolTrue(); break;
    case MapType: {
        const std::uint32_t count = data_.f.extent.counts.count;
        handler.startMapCounted(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const Member& member = data_.f.payload.members[i];
            if (!member.key.isString())
                member.key.typeError("Key is not string, type=");
            handler.mapKey(member.key.bytes(), member.key.byteLength(), true);
            member.value.traverse(handler);
            if (i + 1 < count)
                handler.mapSeparator();
        }
        handler.endMap(count);
        break;
    }
    case ArrayType: {
        const std::uint32_t count = data_.f.extent.counts.count;
        handler.startArrayCounted(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (i > 0)
                handler.arraySeparator();
            data_.f.payload.elements[i].traverse(handler);
        }
        handler.endArray(count);
        break;
    }
    case StringType: handler.stringValue(bytes(), byteLength(), true); break;
    case NumberType:
        // Tries the narrowest type first: 5 goes out as int32, 3000000000 as uint32 and 2^40 as
        // int64. A double has none of these flags and reaches the last branch.
        if (flags_ & Int32Flag)
            handler.int32Value(static_cast<std::int32_t>(data_.f.payload.i));
        else if (flags_ & Uint32Flag)
            handler.uint32Value(static_cast<std::uint32_t>(data_.f.payload.u));
        else if (flags_ & Int64Flag)
            handler.int64Value(data_.f.payload.i);
        else if (flags_ & Uint64Flag)
            handler.uint64Value(data_.f.payload.u);
        else
            handler.doubleValue(data_.f.payload.d);
        break;
    case DateTimeType: handler.dateTime(data_.f.payload.i); break;
    case BinaryType:
        handler.binaryValue(reinterpret_cast<const unsigned char*>(bytes()), byteLength(), true);
        break;
    default: throw AnyRpcException(AnyRpcErrorValueNotValid, "Invalid type during traverse");
    }
}

namespace {

[[noreturn]] void base64Failure() { throw AnyRpcException(AnyRpcErrorBase64, "Error during base64 decode"); }

} // namespace

// Turns a base64 string into binary data within its own storage. Four digits of 6 bits make three
// bytes, so "TWFu" becomes "Man". Text held by reference is rewritten in the caller's buffer,
// which must therefore be writable.
void Value::decodeBase64InPlace()
{
    if (!isString())
        typeError("Not String, type=");
    // Decoding never lengthens, so the decoded bytes overwrite the text from its start.
    char* text = const_cast<char*>(bytes());
    const std::size_t length = byteLength();
    std::size_t out = 0;
    unsigned group = 0;
    int inGroup = 0;
    std::size_t i = 0;
    bool padded = false;
    for (; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '=') {
            if (inGroup < 2)
                base64Failure();
            // Two digits carry 12 bits, of which the upper 8 are the byte: "TQ==" gives "M". Three
            // digits carry 18 bits and give two bytes: "TWE=" gives "Ma". A second = is required
            // unless the text ends right here.
            if (inGroup == 2) {
                text[out++] = static_cast<char>(group >> 4);
                if (i + 1 < length) {
                    if (text[i + 1] != '=')
                        base64Failure();
                    ++i;
                }
            } else {
                text[out++] = static_cast<char>(group >> 10);
                text[out++] = static_cast<char>(group >> 2);
            }
            padded = true;
            ++i;
            break;
        }
        const int digit = internal::base64Digit(c);
        // Characters outside the alphabet, such as line breaks, are skipped.
        if (digit < 0)
            continue;
        group = (group << 6) | static_cast<unsigned>(digit);
        if (++inGroup == 4) {
            text[out++] = static_cast<char>(group >> 16);
            text[out++] = static_cast<char>(group >> 8);
            text[out++] = static_cast<char>(group);
            group = 0;
            inGroup = 0;
        }
    }
    // Nothing may follow the padding, not even white space.
    if (padded && i < length)
        base64Failure();
    // Text that yields no bytes, including an empty string, is an error here.
    if (out == 0)
        base64Failure();
    const std::uint32_t storage = flags_ & (AllocFlag | InlineFlag);
    if (flags_ & InlineFlag) {
        data_.bytes[15] = static_cast<char>(inlineCapacity - out);
    } else {
        // Shrinks an owned block to the decoded size. Referenced text just gets a shorter length,
        // as its memory isn't owned.
        if (flags_ & AllocFlag)
            data_.f.payload.text = static_cast<char*>(reallocate(data_.f.payload.text, out));
        data_.f.extent.length = out;
    }
    // The type changes last, so the value is still a string whenever an exception leaves this
    // method. The storage flags stay, because release() needs them.
    flags_ = BinaryFlag | BinaryType | storage;
}

} // namespace anyrpc
