/*
 * Converts text between UTF-8 and UTF-16 and maps the case of single characters. Both conversions
 * go through one code point at a time, and malformed input becomes U+FFFD instead of an error, so
 * they always give a result. Case mapping falls back to ASCII letters when the Unicode locale is
 * missing.
 */
#include "oslayer/Unicode.h"

#include <clocale>
#include <cstdio>
#include <cwctype>
#include <locale.h>

namespace zel::os {

namespace {

// The process's own locale may be anything; case mapping always uses the full Unicode tables.
locale_t unicodeLocale()
{
    // Made once, on first use, so the warning also appears at most once. The locale is kept until
    // the process ends.
    static const locale_t locale = [] {
        const locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!made)
            std::fputs("zel::os: the C.UTF-8 locale is missing; letters beyond ASCII keep their case\n", stderr);
        return made;
    }();
    return locale;
}

} // namespace

char32_t upperCaseOf(char32_t c)
{
    // Characters that take two UTF-16 units are left as they are.
    if (c >= 0x10000)
        return c;
    if (const locale_t locale = unicodeLocale())
        return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

char32_t lowerCaseOf(char32_t c)
{
    if (c >= 0x10000)
        return c;
    if (const locale_t locale = unicodeLocale())
        return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// Picks the shortest form for the value: U+20AC falls in the three-byte range and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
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

// The position must lie inside the text. A bad sequence moves it by just one byte, so a valid
// character right behind the bad byte is still found.
char32_t decodeUtf8Lenient(std::string_view text, std::size_t& position)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    // The leading bits give the length; 0 marks a continuation byte or a lead that UTF-8 does not
    // use.
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2
        : (lead >> 4) == 0xE                                ? 3
        : (lead >> 3) == 0x1E                               ? 4
                                                            : 0;
    if (length == 0 || position + length > text.size()) {
        ++position;
        return 0xFFFD;
    }
    // Strips the length bits: for three bytes the mask is 0xFF >> 4, or 0x0F.
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[position + k]);
        if ((next & 0xC0) != 0x80) {
            ++position;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++position;
        return 0xFFFD;
    }
    position += length;
    return c;
}

std::u16string utf8ToUtf16(const std::string& utf8)
{
    std::u16string out;
    // Enough for any input, since no UTF-8 sequence gives more units than it has bytes.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = decodeUtf8Lenient(utf8, i);
        // U+1F600 less 0x10000 is 0xF600; its upper ten bits give D83D and its lower ten DE00.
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
        // Only a high surrogate directly followed by a low one forms a pair; a lone one is
        // replaced below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace zel::os
