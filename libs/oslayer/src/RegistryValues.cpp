// Value bytes in the form Windows keeps them, and the UTF-8/UTF-16 conversion of the layer.
#include "oslayer/Registry.h"

namespace zel::os {

std::u16string utf8ToUtf16(const std::string& utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t c = 0xFFFD;
        bool valid = length > 0 && i + length <= utf8.size();
        if (valid) {
            c = length == 1 ? lead : lead & (0xFF >> (length + 1));
            for (int k = 1; k < length && valid; ++k) {
                const auto next = static_cast<unsigned char>(utf8[i + k]);
                valid = (next & 0xC0) == 0x80;
                c = (c << 6) | (next & 0x3F);
            }
            valid = valid && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        }
        if (!valid) {
            c = 0xFFFD;
            i += 1;
        } else {
            i += length;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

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
        if (current.empty())
            break; // the closing empty string
        texts.push_back(utf16ToUtf8(current));
        current.clear();
    }
    if (!current.empty())
        texts.push_back(utf16ToUtf8(current));
    return texts;
}

std::vector<std::uint8_t> regDwordBytes(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::vector<std::uint8_t> regQwordBytes(std::uint64_t value)
{
    std::vector<std::uint8_t> bytes;
    for (int shift = 0; shift < 64; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    return bytes;
}

} // namespace zel::os
