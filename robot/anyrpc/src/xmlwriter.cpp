/*
 * Serialises single values, strings, binary data, maps and arrays as XML-RPC elements, writing
 * each piece straight to a shared stream. Scalars emit a complete value element in one call,
 * whereas containers are bracketed by start and end calls with the contents written in between.
 * Text and map keys go through one escaping routine, and numbers are formatted in local buffers.
 * An unwritable value raises an exception, possibly after part of its element has gone out, so a
 * caller must be ready to discard the output.
 */
#include "anyrpc/xmlwriter.h"

#include "anyrpc/error.h"
#include "oslayer/LocalTime.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace anyrpc {

namespace {

const char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The longest 64-bit integers take 20 characters, sign included, so 24 always suffice and the
// conversion's error code needs no check. No terminator is written; the length comes from the
// returned end pointer.
template <typename T>
void putNumber(Stream& stream, T value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    stream.put(digits, static_cast<std::size_t>(result.ptr - digits));
}

} // namespace

std::string formatDouble(double value)
{
    // Negative zero also compares equal to 0, so it comes out without a sign.
    if (value == 0 || std::isnan(value))
        return "0";
    if (std::isinf(value))
        throw AnyRpcException(AnyRpcErrorInfiniteDouble, "Infinite value in double");
    // Fixed notation of up to 309 integer digits or 340 fraction digits.
    char digits[400];
    // Without a precision this yields the shortest digits that read back as the same double. Fixed
    // notation keeps exponents out, which XML-RPC doubles do not allow: 1e-7 becomes 0.0000001.
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    return std::string(digits, result.ptr);
}

void XmlWriter::nullValue() { stream_.put("<value><nil/></value>"); }
void XmlWriter::boolTrue() { stream_.put("<value><boolean>1</boolean></value>"); }
void XmlWriter::boolFalse() { stream_.put("<value><boolean>0</boolean></value>"); }

void XmlWriter::dateTime(std::int64_t seconds)
{
    const zel::os::LocalTime local = zel::os::localTimeOf(seconds);
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%4d%02d%02dT%02d:%02d:%02d", local.year, local.month, local.day,
        local.hour, local.minute, local.second);
    stream_.put("<value><dateTime.iso8601>");
    stream_.put(text, static_cast<std::size_t>(n));
    stream_.put("</dateTime.iso8601></value>");
}

// Copies unchanged runs in one piece and interrupts them only for characters needing replacement.
// For a<b, the run a is flushed at index 1, &lt; follows, plain moves to index 2, and the final
// flush writes b.
void XmlWriter::escaped(const char* text, std::size_t length)
{
    static const char hex[] = "0123456789ABCDEF";
    const char* plain = text;
    auto flushPlain = [&](const char* upTo) {
        if (upTo > plain)
            stream_.put(plain, static_cast<std::size_t>(upTo - plain));
    };
    for (std::size_t i = 0; i < length; ++i) {
        // Through a signed char, UTF-8 bytes from 0x80 up would be negative, pass the control
        // character test and index hex out of range.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char* replacement = nullptr;
        char control[7];
        switch (c) {
        case 0: throw AnyRpcException(AnyRpcErrorNullInString, "Null value detection in string");
        case '"': replacement = "&quot;"; break;
        case '&': replacement = "&amp;"; break;
        case '\'': replacement = "&apos;"; break;
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        default:
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                // Byte 0x1B becomes &#x1B; here, six characters plus the terminator that fill
                // control exactly.
                control[0] = '&', control[1] = '#', control[2] = 'x', control[3] = hex[c >> 4],
                control[4] = hex[c & 15], control[5] = ';', control[6] = 0;
                replacement = control;
            }
        }
        if (replacement) {
            flushPlain(text + i);
            stream_.put(replacement);
            plain = text + i + 1;
        }
    }
    flushPlain(text + length);
}

void XmlWriter::stringValue(const char* text, std::size_t length, bool)
{
    stream_.put("<value>");
    escaped(text, length);
    stream_.put("</value>");
}

void XmlWriter::binaryValue(const unsigned char* data, std::size_t length, bool)
{
    stream_.put("<value><base64>");
    char group[4];
    std::size_t written = 0;
    for (std::size_t i = 0; i < length; i += 3) {
        // Breaks the line after 64 characters, that is 48 input bytes. Testing before a group
        // rather than after it avoids a trailing newline.
        if (written > 0 && written % 64 == 0)
            stream_.put('\n');
        const unsigned b0 = data[i];
        const unsigned b1 = i + 1 < length ? data[i + 1] : 0;
        const unsigned b2 = i + 2 < length ? data[i + 2] : 0;
        // Three bytes become four 6-bit indexes, with = for absent bytes. The single byte 0x4D
        // gives indexes 19 and 16, hence TQ==.
        group[0] = base64Alphabet[b0 >> 2];
        group[1] = base64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        group[2] = i + 1 < length ? base64Alphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        group[3] = i + 2 < length ? base64Alphabet[b2 & 63] : '=';
        stream_.put(group, 4);
        written += 4;
    }
    stream_.put("</base64></value>");
}

void XmlWriter::int32Value(std::int32_t value)
{
    stream_.put("<value><i4>");
    putNumber(stream_, value);
    stream_.put("</i4></value>");
}

void XmlWriter::uint32Value(std::uint32_t value)
{
    stream_.put("<value><i4>");
    putNumber(stream_, value);
    stream_.put("</i4></value>");
}

void XmlWriter::int64Value(std::int64_t value)
{
    stream_.put("<value><i8>");
    putNumber(stream_, value);
    stream_.put("</i8></value>");
}

void XmlWriter::uint64Value(std::uint64_t value)
{
    stream_.put("<value><i8>");
    putNumber(stream_, value);
    stream_.put("</i8></value>");
}

void XmlWriter::doubleValue(double value)
{
    // Formatting comes first so that an infinite value throws before this element is opened.
    const std::string digits = formatDouble(value);
    stream_.put("<value><double>");
    stream_.put(digits);
    stream_.put("</double></value>");
}

void XmlWriter::startMap() { stream_.put("<value><struct>"); }

// Opens a member that stays open while its value is written. mapSeparator closes it between
// entries and endMap closes the last one.
void XmlWriter::mapKey(const char* text, std::size_t length, bool)
{
    stream_.put("<member><name>");
    escaped(text, length);
    stream_.put("</name>");
}

void XmlWriter::mapSeparator() { stream_.put("</member>"); }

void XmlWriter::endMap(std::size_t count)
{
    // An empty map has no open member to close, so the count decides whether the tag is written.
    if (count > 0)
        stream_.put("</member>");
    stream_.put("</struct></value>");
}

void XmlWriter::startArrayCounted(std::size_t) { stream_.put("<value><array><data>"); }
void XmlWriter::endArray(std::size_t) { stream_.put("</data></array></value>"); }

} // namespace anyrpc
