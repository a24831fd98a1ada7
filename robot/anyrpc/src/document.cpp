/*
 * Builds a Value tree from handler events, with stack_ as the path of open slots from the root to
 * the one that the next value fills. Value events go through emptySlot(), which refuses a slot
 * already filled. An array opens a slot for its first element at once and one more at each
 * separator, while a map opens a slot with each key. The end events drop the last slot and check
 * the counts. startDocument() must come first, as top() throws on an empty stack.
 */
#include "anyrpc/document.h"

#include "oslayer/LocalTime.h"

#include <cstring>

namespace anyrpc {

namespace {

// Takes exactly count characters and refuses signs and blanks; the caller makes sure that many
// exist. "2024" builds up as 2, 20, 202, 2024.
bool digits(const char* text, int count, int& out)
{
    out = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

bool isName(const Value& value, const char* name)
{
    return value.getStringLength() == std::strlen(name) && std::memcmp(value.getString(), name, std::strlen(name)) == 0;
}

} // namespace

bool parseIsoDateTime(const char* text, std::size_t length, std::int64_t& seconds)
{
    // The length is tested first, so the fixed positions below lie inside the text. In
    // "20240131T08:05:09" the year starts at 0, the hour at 9 and the second at 15.
    if (length != 17 || text[8] != 'T' || text[11] != ':' || text[14] != ':')
        return false;
    zel::os::LocalTime calendar;
    if (!digits(text, 4, calendar.year) || !digits(text + 4, 2, calendar.month) || !digits(text + 6, 2, calendar.day)
        || !digits(text + 9, 2, calendar.hour) || !digits(text + 12, 2, calendar.minute)
        || !digits(text + 15, 2, calendar.second))
        return false;
    return zel::os::secondsOfLocalTime(calendar, seconds);
}

void Document::startDocument()
{
    root_.setInvalid();
    stack_.clear();
    stack_.push_back(&root_);
}

void Document::endDocument() { stack_.clear(); }

Value& Document::top()
{
    if (stack_.empty())
        throw AnyRpcException(AnyRpcErrorIllegalCall, "Illegal call");
    return *stack_.back();
}

Value& Document::emptySlot()
{
    Value& slot = top();
    if (!slot.isInvalid())
        throw AnyRpcException(AnyRpcErrorValueNotInvalid, numbered("Not invalid, type=", slot.getType()));
    return slot;
}

void Document::nullValue() { emptySlot().setNull(); }
void Document::boolTrue() { emptySlot().setBool(true); }
void Document::boolFalse() { emptySlot().setBool(false); }
void Document::dateTime(std::int64_t seconds) { emptySlot().setDateTime(seconds); }
void Document::stringValue(const char* text, std::size_t length, bool copy) { emptySlot().setString(text, length, copy); }
void Document::binaryValue(const unsigned char* data, std::size_t length, bool copy)
{
    emptySlot().setBinary(data, length, copy);
}
void Document::int32Value(std::int32_t value) { emptySlot().setInt(value); }
void Document::uint32Value(std::uint32_t value) { emptySlot().setUint(value); }
void Document::int64Value(std::int64_t value) { emptySlot().setInt64(value); }
void Document::uint64Value(std::uint64_t value) { emptySlot().setUint64(value); }
void Document::doubleValue(double value) { emptySlot().setDouble(value); }

void Document::startMap() { emptySlot().setMap(); }

void Document::mapKey(const char* text, std::size_t length, bool copy)
{
    Value& map = top();
    if (!map.isMap())
        throw AnyRpcException(AnyRpcErrorInvalidType, numbered("Not Map, type=", map.getType()));
    // The member's slot goes on top, so the next value event fills it.
    stack_.push_back(&map.addMember(text, length, copy));
}

void Document::mapSeparator()
{
    stack_.pop_back();
    if (!top().isMap())
        throw AnyRpcException(AnyRpcErrorInvalidType, numbered("Not Map, type=", top().getType()));
}

void Document::endMap(std::size_t count)
{
    // No separator follows the last member, so its slot is still on the stack; an empty map has
    // none to drop.
    if (count > 0)
        stack_.pop_back();
    Value& map = top();
    if (!map.isMap())
        throw AnyRpcException(AnyRpcErrorInvalidType, numbered("Not Map, type=", map.getType()));
    if (map.memberCount() != count)
        throw AnyRpcException(AnyRpcErrorMemberCount, "Member counts different, call=" + std::to_string(count) + ", value=" + std::to_string(map.memberCount()));
}

void Document::startArray()
{
    Value& slot = emptySlot();
    slot.setArray();
    // Raises the size to 1 before any element is known; endArray() takes that back for an empty
    // array.
    stack_.push_back(&slot[0]);
}

void Document::arraySeparator()
{
    Value& element = top();
    if (!element.isValid())
        throw AnyRpcException(AnyRpcErrorValueNotValid, numbered("Not valid, type=", element.getType()));
    // The element's pointer must go before pushBack(), which may move the elements to a new block.
    stack_.pop_back();
    Value& array = top();
    // Appended as pushBack grows, by half the capacity: growing through operator[] would raise the
    // capacity by one element each time and move the whole block for every parameter.
    array.pushBack(Value());
    stack_.push_back(&array[array.size() - 1]);
}

void Document::endArray(std::size_t count)
{
    // A last slot without a value means an empty array if the size is 1. After a value, a
    // separator and the end, the size is 2 and the call throws.
    const bool noElement = top().isInvalid();
    stack_.pop_back();
    Value& array = top();
    if (!array.isArray())
        throw AnyRpcException(AnyRpcErrorInvalidType, numbered("Not Array, type=", array.getType()));
    if (noElement) {
        if (array.size() != 1)
            throw AnyRpcException(AnyRpcErrorElementCount, numbered("Expected size of 1, size=", array.size()));
        array.resize(0);
        return;
    }
    // Returns without the size check, since a conversion may have turned the array into a date or
    // binary value.
    if (typeNameConversion_ && array.size() >= 2 && array[0].isString()) {
        convertTypeName(array);
        return;
    }
    if (array.size() != count)
        throw AnyRpcException(AnyRpcErrorElementCount,
            "Expected size of " + std::to_string(count) + ", size=" + std::to_string(array.size()));
}

void Document::convertTypeName(Value& array)
{
    Value& second = array[1];
    if (!second.isString())
        return;
    // Whole names only: an ordinary list of strings that starts with "" or "Any" stays a list.
    if (isName(array[0], "AnyRpcDateTime")) {
        std::int64_t seconds = 0;
        if (!parseIsoDateTime(second.getString(), second.getStringLength(), seconds))
            throw AnyRpcException(AnyRpcErrorTermination, "Parsing was terminated");
        array.setDateTime(seconds);
    } else if (isName(array[0], "AnyRpcBase64")) {
        // Moved out first: the assignment below replaces the array's contents, and with them the
        // element the text came from.
        Value text = std::move(second);
        text.decodeBase64InPlace();
        array = std::move(text);
    }
}

} // namespace anyrpc
