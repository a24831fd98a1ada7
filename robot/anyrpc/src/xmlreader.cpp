/*
 * Parses XML-RPC text from a stream and reports it to a Handler as a sequence of events, without
 * building a tree itself. parseRequest() and parse() are the entry points: they reset the state,
 * catch exceptions from below and record them as code, message and offset. nextTag() reduces
 * markup to integer tag codes, and readText() leaves character data in text_. parseValue() picks
 * the parser for a type, and arrays and structs call back into it, with depth_ limiting the
 * nesting. tagPending_ links the steps: it says that the < of the next tag has already been read.
 */
#include "base64.h"
#include "anyrpc/xmlreader.h"

#include "anyrpc/document.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace anyrpc {

namespace {

// Codes are four apart so that closing (1) or empty (2) can be added to them. "</int>" is 12 + 1 =
// 13; 13 / 4 = 3 finds the name and 13 % 4 = 1 the form.
enum Tag : int {
    ValueTag = 0,
    BooleanTag = 4,
    DoubleTag = 8,
    IntTag = 12,
    I4Tag = 16,
    I8Tag = 20,
    StringTag = 24,
    DateTimeTag = 28,
    Base64Tag = 32,
    NilTag = 36,
    ArrayTag = 40,
    DataTag = 44,
    StructTag = 48,
    MemberTag = 52,
    NameTag = 56,
    MethodCallTag = 60,
    MethodNameTag = 64,
    MethodResponseTag = 68,
    ParamsTag = 72,
    ParamTag = 76,
    FaultTag = 80,
    OtherTag = 84,
};
constexpr int closing = 1;
constexpr int empty = 2;

// Must stay in the order of the enum, since a name's index times four is its code.
const char* const tagNames[] = {"value", "boolean", "double", "int", "i4",
    "i8", "string", "dateTime.iso8601", "base64",
    "nil", "array", "data", "struct", "member",
    "name", "methodCall", "methodName", "methodResponse", "params",
    "param", "fault"};
constexpr int tagCount = sizeof tagNames / sizeof tagNames[0];

std::string tagText(int tag)
{
    // OtherTag stands for all unknown names, so there is no name to show.
    if (tag >= OtherTag || tag < 0)
        return "<>";
    const std::string name = tagNames[tag / 4];
    switch (tag % 4) {
    case closing: return "</" + name + ">";
    case empty: return "<" + name + "/>";
    default: return "<" + name + ">";
    }
}

[[noreturn]] void fail(int code, const std::string& message) { throw AnyRpcException(code, message); }

[[noreturn]] void tagError(const std::string& text) { fail(AnyRpcErrorTagInvalid, text); }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

XmlReader::XmlReader(Stream& stream)
    : stream_(stream)
    , inSitu_(stream.isInSitu())
    , copy_(stream.shouldCopyStrings())
{
}

// The offset is where reading had stopped when the error was raised, which can be past the start
// of the faulty text.
void XmlReader::record(const AnyRpcException& failure)
{
    errorCode_ = failure.code();
    errorMessage_ = failure.message();
    errorOffset_ = static_cast<std::int64_t>(stream_.tell());
}

void XmlReader::skipWhiteSpace()
{
    while (!stream_.eof() && isWhiteSpace(stream_.peek()))
        stream_.get();
}

// Reads one tag and returns its code. With allowText, the character data before the tag goes to
// text_; otherwise just white space may precede it. Attributes are skipped, and unknown names give
// OtherTag, which the callers reject or pass over.
int XmlReader::nextTag(bool allowText)
{
    // If the < was already consumed by readText() or parseBase64(), reading continues with the tag
    // name.
    if (!tagPending_) {
        if (allowText) {
            readText(false);
        } else {
            skipWhiteSpace();
            if (stream_.eof())
                fail(AnyRpcErrorTermination, "Parsing was terminated: expected < found EOF");
            const char c = stream_.get();
            if (c != '<')
                tagError(std::string("Parse error with xml tag: expected < found ") + c);
        }
    }
    tagPending_ = false;
    bool isClosing = false;
    if (stream_.peek() == '/' && !stream_.eof()) {
        stream_.get();
        isClosing = true;
    }
    char name[100];
    std::size_t nameLength = 0;
    bool nameDone = false;
    bool isEmpty = false;
    for (;;) {
        if (stream_.eof())
            fail(AnyRpcErrorTermination, "Parsing was terminated: expected > found EOF");
        const char c = stream_.get();
        if (c == '>')
            break;
        if (c == '/') {
            // A slash is accepted in front of the name or right before >. Anywhere else it is an
            // error, also within an attribute.
            if (isClosing || stream_.peek() != '>' || stream_.eof())
                tagError("Parse error with xml tag: missing >");
            stream_.get();
            isEmpty = true;
            break;
        }
        // After the name, everything up to > is ignored.
        if (nameDone)
            continue;
        if (isWhiteSpace(c)) {
            if (nameLength == 0)
                tagError("Parse error with xml tag: white space before tag name");
            nameDone = true;
            continue;
        }
        // Keeps the name within its buffer. No terminator is needed, as the comparison below uses
        // the length.
        if (nameLength >= 99)
            tagError("Parse error with xml tag: tag name too long");
        name[nameLength++] = c;
    }
    for (int i = 0; i < tagCount; ++i) {
        // Names must match in full and in case. An XML declaration has the name "?xml", finds no
        // entry and becomes OtherTag.
        if (std::strlen(tagNames[i]) == nameLength && std::memcmp(tagNames[i], name, nameLength) == 0)
            return i * 4 + (isClosing ? closing : isEmpty ? empty
                                                          : 0);
    }
    return OtherTag;
}

// A null collected selects in-situ output, written back into the stream's own buffer.
void XmlReader::putText(const char* bytes, std::size_t length, std::string* collected)
{
    if (collected)
        collected->append(bytes, length);
    else
        stream_.put(bytes, length);
}

// Encodes a code point as one to four UTF-8 bytes: 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
// The caller has checked that code is at most 0x10FFFF. In-situ output can't overtake the input,
// because a numeric reference is longer than its result: "&#x20AC;" is eight characters for three
// bytes.
void XmlReader::emitCodePoint(std::uint32_t code, std::string* collected)
{
    char utf8[4];
    std::size_t n;
    if (code <= 0x7F) {
        utf8[0] = static_cast<char>(code);
        n = 1;
    } else if (code <= 0x7FF) {
        utf8[0] = static_cast<char>(0xC0 | (code >> 6));
        utf8[1] = static_cast<char>(0x80 | (code & 0x3F));
        n = 2;
    } else if (code <= 0xFFFF) {
        utf8[0] = static_cast<char>(0xE0 | (code >> 12));
        utf8[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        utf8[2] = static_cast<char>(0x80 | (code & 0x3F));
        n = 3;
    } else {
        utf8[0] = static_cast<char>(0xF0 | (code >> 18));
        utf8[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        utf8[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        utf8[3] = static_cast<char>(0x80 | (code & 0x3F));
        n = 4;
    }
    putText(utf8, n, collected);
}

// Replaces one reference by the character it stands for. Returns false just when the input ends
// before the semicolon; malformed or unknown references throw.
bool XmlReader::readReference(std::string* collected)
{
    // The "&" is consumed; the reference runs to the next ";".
    char name[100];
    std::size_t length = 0;
    for (;;) {
        if (stream_.eof())
            return false; // ends the text; looking for the next tag then fails
        const char c = stream_.get();
        if (c == ';')
            break;
        if (length >= 99)
            fail(AnyRpcErrorEscape, "Invalid escape character in string");
        name[length++] = c;
    }
    if (length == 0)
        fail(AnyRpcErrorEscape, "Invalid escape character in string");
    if (name[0] == '#') {
        const bool hex = length > 1 && name[1] == 'x';
        const std::size_t first = hex ? 2 : 1;
        // The largest code point is 10FFFF in hex and 1114111 in decimal, so six and seven digits
        // suffice, and code can't overflow before the range check. Extra leading zeros count as
        // digits and can exceed the limit.
        const std::size_t maxDigits = hex ? 6 : 7;
        if (length - first > maxDigits)
            fail(AnyRpcErrorUnicode, "Unicode escape sequence invalid");
        std::uint32_t code = 0;
        for (std::size_t i = first; i < length; ++i) {
            const int digit = hex ? hexDigit(name[i]) : (name[i] >= '0' && name[i] <= '9' ? name[i] - '0' : -1);
            if (digit < 0)
                fail(AnyRpcErrorUnicode, "Unicode escape sequence invalid");
            code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        }
        if (code > 0x10FFFF)
            fail(AnyRpcErrorUnicode, "Unicode escape sequence invalid");
        emitCodePoint(code, collected);
        return true;
    }
    static const struct {
        const char* name;
        char c;
    } entities[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    // XML predefines just these five names; others are errors, as no document type definition is
    // read.
    for (const auto& entity : entities) {
        if (std::strlen(entity.name) == length && std::memcmp(entity.name, name, length) == 0) {
            putText(&entity.c, 1, collected);
            return true;
        }
    }
    fail(AnyRpcErrorEscape, "Invalid escape character in string");
}

void XmlReader::readText(bool temporary)
{
    // temporary: collected in a string and the "<" left for the next tag (methodName, dateTime).
    const bool inPlace = inSitu_ && !temporary;
    // Text goes either straight back into the stream buffer or into temp_. text_ points at the
    // result in both cases; in temp_ it lasts until the next readText() call.
    std::string* collected = inPlace ? nullptr : &temp_;
    temp_.clear();
    char* start = inPlace ? stream_.putBegin() : nullptr;
    text_.whiteSpaceOnly = true;
    bool ended = false;
    while (!stream_.eof()) {
        const char c = stream_.peek();
        if (c == '<') {
            if (!temporary) {
                // The < must be consumed before the terminator is written below. For "abc<"
                // without references, that zero lands exactly on the <, and tagPending_ then
                // remembers that it was there.
                stream_.get();
                tagPending_ = true;
            }
            ended = true;
            break;
        }
        // Reading comes before putting, because the in-situ stream refuses to write at or beyond
        // its read position.
        stream_.get();
        if (c == '&') {
            // A reference counts as content even if it stands for a space.
            text_.whiteSpaceOnly = false;
            if (!readReference(collected)) {
                ended = true;
                break;
            }
            continue;
        }
        if (!isWhiteSpace(c))
            text_.whiteSpaceOnly = false;
        putText(&c, 1, collected);
    }
    if (inPlace) {
        const std::size_t length = stream_.putEnd();
        // Ends the string in place, so a handler may keep the pointer without copying.
        start[length] = 0;
        text_.data = start;
        text_.length = length;
    } else {
        text_.data = temp_.c_str();
        text_.length = temp_.size();
    }
    // Input that ends without a < is an error, except for an unfinished reference, where the next
    // nextTag() call fails instead.
    if (!ended)
        fail(AnyRpcErrorInvalidValue, "Invalid value");
}

void XmlReader::expectTag(int found, int required)
{
    if (found != required)
        tagError("Parse error: found " + tagText(found) + " expected " + tagText(required));
}

// Reads a whole method call and returns its name, while the parameters go to the handler as one
// array. Errors are recorded, not thrown, and the name may be filled even then, so the caller has
// to check the error state and not the name. Name and parameters may come in either order.
std::string XmlReader::parseRequest(Handler& handler)
{
    handler_ = &handler;
    errorCode_ = 0;
    errorMessage_.clear();
    errorOffset_ = 0;
    tagPending_ = false;
    depth_ = 0;
    std::string methodName;
    try {
        handler.startDocument();
        // Skips the XML declaration and any other tags in front. If there is no methodCall, the
        // end of input throws and ends the loop.
        while (nextTag() != MethodCallTag) {
        }
        bool haveName = false;
        bool haveParams = false;
        for (;;) {
            const int tag = nextTag();
            if (tag == MethodNameTag) {
                if (haveName)
                    tagError("Parse error with xml tag " + tagText(tag) + ": methodName redefined");
                readText(true);
                // Copied at once, because parsing the parameters reuses temp_.
                methodName = temp_;
                expectTag(nextTag(), MethodNameTag + closing);
                if (methodName.empty())
                    tagError("Parse error with xml tag: method name must be defined");
                haveName = true;
            } else if (tag == ParamsTag) {
                parseParams();
                haveParams = true;
            } else if (tag == ParamsTag + empty) {
                if (haveParams)
                    tagError("Parse error with xml tag " + tagText(tag) + ": params tag redefined");
                handler.startArray();
                handler.endArray(0);
                haveParams = true;
            } else if (tag == MethodCallTag + closing) {
                if (!haveName)
                    tagError("Parse error with xml tag: methodName not defined");
                // A call without params still reports an empty array, so the handler gets the same
                // structure in both cases.
                if (!haveParams) {
                    handler.startArray();
                    handler.endArray(0);
                }
                break;
            } else {
                tagError("Parse error with xml tag " + tagText(tag));
            }
        }
    } catch (const AnyRpcException& failure) {
        record(failure);
    }
    // Called after a failure too, so the handler sees the document end in any case, possibly with
    // arrays or maps still open.
    handler.endDocument();
    return methodName;
}

// Reads a single value element without a surrounding call. Input after its closing tag stays
// unread in the stream.
void XmlReader::parse(Handler& handler)
{
    handler_ = &handler;
    errorCode_ = 0;
    errorMessage_.clear();
    tagPending_ = false;
    depth_ = 0;
    try {
        handler.startDocument();
        parseValueOrEmpty(nextTag(), ValueTag);
    } catch (const AnyRpcException& failure) {
        record(failure);
    }
    handler.endDocument();
}

void XmlReader::parseParams()
{
    handler_->startArray();
    std::size_t count = 0;
    for (;;) {
        const int tag = nextTag();
        if (tag == ParamsTag + closing) {
            handler_->endArray(count);
            return;
        }
        // An empty param element is passed over and not counted, so it adds neither a value nor a
        // separator.
        if (tag == ParamTag + empty)
            continue;
        if (tag != ParamTag)
            tagError("Parse error with xml tag " + tagText(tag));
        if (count > 0)
            handler_->arraySeparator();
        parseValueOrEmpty(nextTag(), ValueTag);
        expectTag(nextTag(), ParamTag + closing);
        ++count;
    }
}

// Handles an element that must be a value. The short form <value/> means an empty string, because
// XML-RPC treats a value without a type as a string.
void XmlReader::parseValueOrEmpty(int tag, int required)
{
    if (tag == ValueTag + empty) {
        handler_->stringValue("", 0, true);
        return;
    }
    expectTag(tag, required);
    parseValue();
}

// Parses what follows an opening value tag, up to and including the closing one. Text directly
// followed by </value> is a string: <value>abc</value> gives "abc", white space included.
// Otherwise a type tag must come next.
void XmlReader::parseValue()
{
    int tag = nextTag(true);
    if (tag == ValueTag + closing) {
        // Text outside the stream buffer sits in temp_, which is soon reused, so the handler is
        // told to copy it. In-situ text stays put, and copy_ decides.
        handler_->stringValue(text_.data, text_.length, inSitu_ ? copy_ : true);
        return;
    }
    // Text in front of a type tag is an error unless it is white space. The tag can't be the
    // closing one here, so this call throws.
    if (!text_.whiteSpaceOnly)
        expectTag(tag, ValueTag + closing);
    switch (tag) {
    case BooleanTag: {
        if (stream_.eof())
            fail(AnyRpcErrorTermination, "Parsing was terminated: expected 0 or 1 found EOF");
        // Exactly one character is read as the boolean; white space in front of it is rejected.
        const char c = stream_.get();
        if (c == '0')
            handler_->boolFalse();
        else if (c == '1')
            handler_->boolTrue();
        else
            fail(AnyRpcErrorTermination, std::string("Parsing was terminated: expected 0 or 1 found ") + c);
        expectTag(nextTag(), BooleanTag + closing);
        break;
    }
    case DoubleTag:
    case IntTag:
    case I4Tag:
    case I8Tag: parseNumber(tag); break;
    case StringTag:
        readText(false);
        // text_ is still intact after this call, because nextTag() reads no text unless asked to.
        // Checking first means that a string with a wrong closing tag isn't reported.
        expectTag(nextTag(), StringTag + closing);
        handler_->stringValue(text_.data, text_.length, inSitu_ ? copy_ : true);
        break;
    case StringTag + empty: handler_->stringValue("", 0, true); break;
    case DateTimeTag: {
        readText(true);
        std::int64_t seconds = 0;
        // Converted before the next tag is read.
        if (!parseIsoDateTime(temp_.data(), temp_.size(), seconds))
            fail(AnyRpcErrorTermination, "Parsing was terminated: failed to convert string to datetime");
        expectTag(nextTag(), DateTimeTag + closing);
        handler_->dateTime(seconds);
        break;
    }
    case Base64Tag: parseBase64(); break;
    case Base64Tag + empty: handler_->binaryValue(reinterpret_cast<const unsigned char*>(""), 0, true); break;
    // Nil is accepted in its short form; <nil></nil> ends in the default branch.
    case NilTag + empty: handler_->nullValue(); break;
    case ArrayTag: parseArray(); break;
    case ArrayTag + empty:
        handler_->startArray();
        handler_->endArray(0);
        break;
    case StructTag: parseStruct(); break;
    case StructTag + empty:
        handler_->startMap();
        handler_->endMap(0);
        break;
    default: tagError("Parse error with xml tag " + tagText(tag));
    }
    // Shared by all typed values, whose parsers stop after their own closing tag.
    expectTag(nextTag(), ValueTag + closing);
}

void XmlReader::parseArray()
{
    // Limits the recursion through parseValue(), so deeply nested input can't use up the stack. An
    // exception skips the decrement below, which does no harm because the entry points set depth_
    // back to 0.
    if (++depth_ > maximumNesting)
        fail(AnyRpcErrorParseError, "Parse error: nesting too deep");
    const int tag = nextTag();
    if (tag == DataTag + empty) {
        handler_->startArray();
        handler_->endArray(0);
    } else {
        expectTag(tag, DataTag);
        handler_->startArray();
        std::size_t count = 0;
        for (;;) {
            const int inner = nextTag();
            if (inner == DataTag + closing) {
                handler_->endArray(count);
                break;
            }
            if (inner != ValueTag && inner != ValueTag + empty)
                tagError("Parse error with xml tag " + tagText(inner));
            if (count > 0)
                handler_->arraySeparator();
            parseValueOrEmpty(inner, ValueTag);
            ++count;
        }
    }
    expectTag(nextTag(), ArrayTag + closing);
    --depth_;
}

// Reports a struct as a map. A member must hold a name and then a value, in this order. Repeated
// names are passed on unchecked, so duplicates are up to the handler.
void XmlReader::parseStruct()
{
    if (++depth_ > maximumNesting)
        fail(AnyRpcErrorParseError, "Parse error: nesting too deep");
    handler_->startMap();
    std::size_t count = 0;
    for (;;) {
        const int tag = nextTag();
        if (tag == StructTag + closing) {
            handler_->endMap(count);
            break;
        }
        if (tag != MemberTag)
            tagError("Parse error with xml tag " + tagText(tag));
        if (count > 0)
            handler_->mapSeparator();
        expectTag(nextTag(), NameTag);
        readText(false);
        expectTag(nextTag(), NameTag + closing);
        // The key has to be passed on before the value is parsed, because reading the value
        // overwrites text_ and temp_.
        handler_->mapKey(text_.data, text_.length, inSitu_ ? copy_ : true);
        parseValueOrEmpty(nextTag(), ValueTag);
        expectTag(nextTag(), MemberTag + closing);
        ++count;
    }
    --depth_;
}

// Accepts an optional minus, digits without leading zeros, a fraction and an exponent. "012" fails
// because the digits stop after the 0 and a tag is expected next. A plus sign or white space in
// front is rejected as well.
void XmlReader::parseNumber(int openTag)
{
    // The grammar decides what is a number and its kind; the digits it accepted are then
    // converted with correct rounding.
    std::string digits;
    const bool negative = stream_.peek() == '-' && !stream_.eof();
    if (negative)
        digits += stream_.get();
    char c = stream_.peek();
    if (stream_.eof() || c < '0' || c > '9')
        fail(AnyRpcErrorInvalidValue, "Invalid value");
    // The kind widens as digits arrive and doesn't go back. Int32 also covers unsigned 32-bit
    // numbers when there is no minus.
    enum {
        Int32,
        Int64,
        Real
    } kind = Int32;
    std::uint64_t integer = 0;
    double approximate = 0;
    // Limits are magnitudes: a negative number may reach 2^31 or 2^63, a positive one the full
    // unsigned range.
    const std::uint64_t limit32 = negative ? 2147483648ULL : 4294967295ULL;
    const std::uint64_t limit64 = negative ? 9223372036854775808ULL : 18446744073709551615ULL;
    if (c == '0') {
        digits += stream_.get();
    } else {
        while (!stream_.eof() && (c = stream_.peek()) >= '0' && c <= '9') {
            const unsigned digit = static_cast<unsigned>(c - '0');
            // Can't overflow, because integer is at most limit32 as long as the kind is Int32.
            // 4294967296 is the first positive number to switch to Int64.
            if (kind == Int32 && integer * 10 + digit > limit32)
                kind = Int64;
            // Rearranged so that the test itself can't overflow. For 18446744073709551616, integer
            // is 1844674407370955161 before the last digit 6, and (limit64 - 6) / 10 is one less,
            // so the number becomes Real.
            if (kind == Int64 && (integer > (limit64 - digit) / 10)) {
                kind = Real;
                approximate = static_cast<double>(integer);
            }
            if (kind == Real) {
                // approximate just guards the magnitude: beyond this bound another factor of ten
                // would pass the largest double. The result itself comes from digits.
                if (approximate >= 1.7976931348623158e307)
                    fail(AnyRpcErrorNumberTooBig, "Number too big to be stored in double");
                approximate = approximate * 10 + digit;
            } else {
                integer = integer * 10 + digit;
            }
            digits += stream_.get();
        }
    }
    if (stream_.peek() == '.' && !stream_.eof()) {
        digits += stream_.get();
        c = stream_.peek();
        if (stream_.eof() || c < '0' || c > '9')
            fail(AnyRpcErrorFractionMissing, "Missing fraction part in number");
        while (!stream_.eof() && (c = stream_.peek()) >= '0' && c <= '9')
            digits += stream_.get();
        // A fraction makes the number real even if it is zero, so 5.0 needs a double tag.
        kind = Real;
    }
    bool exponentOverflow = false;
    bool exponentNegative = false;
    if ((c = stream_.peek()) == 'e' || c == 'E') {
        digits += stream_.get();
        kind = Real;
        c = stream_.peek();
        if (c == '+' || c == '-') {
            exponentNegative = c == '-';
            digits += stream_.get();
        }
        c = stream_.peek();
        if (stream_.eof() || c < '0' || c > '9')
            fail(AnyRpcErrorExponentMissing, "Missing exponent in number");
        std::uint64_t exponent = 0;
        while (!stream_.eof() && (c = stream_.peek()) >= '0' && c <= '9') {
            exponent = exponent * 10 + static_cast<unsigned>(c - '0');
            // Clamping keeps the sum from overflowing, however many exponent digits follow.
            if (exponent > 0x7FFFFFFF) {
                exponentOverflow = true;
                exponent = 0x7FFFFFFF;
            }
            digits += stream_.get();
        }
        // Judged by the exponent alone, before the digits in front are considered.
        if (!exponentNegative && exponent > 308)
            fail(AnyRpcErrorNumberTooBig, "Number too big to be stored in double");
    }

    if (kind == Real) {
        // Real numbers, including integers too long for 64 bits, are accepted in a double element
        // but not in an integer one.
        expectTag(openTag, DoubleTag);
        double value = 0;
        if (!exponentOverflow) {
            const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (result.ec == std::errc::result_out_of_range) {
                // Past the largest double only with a non-zero integer part and no negative
                // exponent; every other range error is an underflow to zero.
                const bool zeroIntegerPart = digits[negative ? 1 : 0] == '0';
                if (!exponentNegative && !zeroIntegerPart)
                    fail(AnyRpcErrorNumberTooBig, "Number too big to be stored in double");
                value = negative ? -0.0 : 0.0;
            }
        } else {
            // An overflowing positive exponent was rejected above, so this one is negative and the
            // value vanishes to zero, with its sign kept.
            value = negative ? -0.0 : 0.0;
        }
        expectTag(nextTag(), DoubleTag + closing);
        handler_->doubleValue(value);
        return;
    }
    if (kind == Int64) {
        if (openTag != DoubleTag && openTag != I8Tag)
            tagError("Parse error: found " + tagText(openTag) + " requires 64 bit (double/i8) tag");
        expectTag(nextTag(), openTag + closing);
        // The subtraction is done unsigned because 2^63 has no positive signed counterpart;
        // wrapping gives the right bits for the smallest int64.
        if (negative)
            handler_->int64Value(static_cast<std::int64_t>(0 - integer));
        else
            handler_->uint64Value(integer);
        return;
    }
    // Small integers are accepted in all four number tags and reported as integers, so
    // <double>5</double> arrives as uint32 5. The closing tag is checked before the handler sees
    // the number.
    expectTag(nextTag(), openTag + closing);
    if (negative)
        handler_->int32Value(static_cast<std::int32_t>(0 - static_cast<std::uint32_t>(integer)));
    else
        handler_->uint32Value(static_cast<std::uint32_t>(integer));
}

// Decodes while reading, three bytes for four digits. In situ, the bytes go back into the stream
// buffer, where they stay behind the read position. Unlike Value::decodeBase64InPlace(), it
// accepts an element without content and white space after the padding.
void XmlReader::parseBase64()
{
    std::string decoded;
    char* start = inSitu_ ? stream_.putBegin() : nullptr;
    auto out = [&](unsigned byte) {
        const char b = static_cast<char>(byte);
        if (inSitu_)
            stream_.put(b);
        else
            decoded += b;
    };
    unsigned group = 0;
    int inGroup = 0;
    auto failure = [] { fail(AnyRpcErrorBase64, "Error during base64 decode"); };
    for (;;) {
        if (stream_.eof())
            failure();
        const char c = stream_.get();
        if (c == '<') {
            // A group cut off without padding is an error, so the number of digits has to be a
            // multiple of four unless = fills it up.
            if (inGroup != 0)
                failure();
            break;
        }
        if (c == '=') {
            if (inGroup < 2)
                failure();
            // Two digits need a second = and hold one byte, so "TQ==" gives "M"; three digits hold
            // two bytes, so "TWE=" gives "Ma".
            if (inGroup == 2) {
                if (stream_.eof() || stream_.get() != '=')
                    failure();
                out(group >> 4);
            } else {
                out(group >> 10);
                out((group >> 2) & 0xFF);
            }
            // Line breaks after the padding are common (Python ends every value with one).
            skipWhiteSpace();
            if (stream_.eof() || stream_.get() != '<')
                failure();
            break;
        }
        const int digit = internal::base64Digit(c);
        // Line breaks and other characters outside the alphabet are skipped.
        if (digit < 0)
            continue;
        group = (group << 6) | static_cast<unsigned>(digit);
        if (++inGroup == 4) {
            out(group >> 16);
            out((group >> 8) & 0xFF);
            out(group & 0xFF);
            group = 0;
            inGroup = 0;
        }
    }
    // Both ways out of the loop have consumed the <, so nextTag() must go straight to the name.
    tagPending_ = true;
    if (inSitu_) {
        const std::size_t length = stream_.putEnd();
        handler_->binaryValue(reinterpret_cast<const unsigned char*>(start), length, copy_);
    } else {
        // decoded is gone when this method returns, so the handler is told to copy.
        handler_->binaryValue(reinterpret_cast<const unsigned char*>(decoded.data()), decoded.size(), true);
    }
    expectTag(nextTag(), Base64Tag + closing);
}

} // namespace anyrpc
