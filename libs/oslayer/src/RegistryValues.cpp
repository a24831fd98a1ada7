// Value bytes in the form Windows keeps them.
#include "oslayer/Registry.h"
#include "oslayer/Unicode.h"

namespace zel::os {

namespace {

// Writes the low byte first, whatever the host's byte order, and then a zero unit: "A" becomes 41
// 00 00 00, and an empty text becomes 00 00.
void appendUtf16(std::vector<std::uint8_t>& bytes, const std::u16string& text)
{
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
}

std::u16string unitsOf(const std::vector<std::uint8_t>& bytes)
{
    std::u16string units;
    // Comparing i + 1 keeps empty input from wrapping below zero and drops an odd last byte: three
    // bytes give one unit.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return units;
}

} // namespace

std::vector<std::uint8_t> regStringBytes(const std::string& utf8)
{
    std::vector<std::uint8_t> bytes;
    appendUtf16(bytes, utf8ToUtf16(utf8));
    return bytes;
}

std::string regStringFromBytes(const std::vector<std::uint8_t>& bytes)
{
    // Stored strings need not be terminated; the text ends at the first zero unit.
    std::u16string units = unitsOf(bytes);
    const auto zero = units.find(u'\0');
    if (zero != std::u16string::npos)
        units.resize(zero);
    return utf16ToUtf8(units);
}

// Each text brings its own terminator and one more zero unit closes the list: "a" and "b" give 61
// 00 00 00 62 00 00 00 00 00. An empty list is just 00 00.
std::vector<std::uint8_t> regMultiStringBytes(const std::vector<std::string>& utf8)
{
    std::vector<std::uint8_t> bytes;
    for (const std::string& text : utf8)
        appendUtf16(bytes, utf8ToUtf16(text));
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::vector<std::string> regMultiStringFromBytes(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::string> texts;
    std::u16string current;
    for (char16_t unit : unitsOf(bytes)) {
        if (unit != u'\0') {
            current += unit;
            continue;
        }
        // A zero unit with nothing collected ends the list, so entries behind an empty text are
        // not read.
        if (current.empty())
            break; // the closing empty string
        texts.push_back(utf16ToUtf8(current));
        current.clear();
    }
    // The last text is kept even when its terminator is missing.
    if (!current.empty())
        texts.push_back(utf16ToUtf8(current));
    return texts;
}

// Lowest byte first: 0x12345678 becomes 78 56 34 12.
std::vector<std::uint8_t> regDwordBytes(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::vector<std::uint8_t> regQwordBytes(std::uint64_t value)
{
    std::vector<std::uint8_t> bytes;
    // The shifts run from 0 to 56, which gives eight bytes, lowest first.
    for (int shift = 0; shift < 64; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    return bytes;
}

} // namespace zel::os
