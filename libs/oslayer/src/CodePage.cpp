/*
 * Converts between windows-1252 and UTF-8. Bytes and code points agree except from 0x80 to 0x9F,
 * where one table serves both directions: indexed on the way to UTF-8, searched on the way back.
 */
#include "oslayer/CodePage.h"
#include "oslayer/Unicode.h"

#include <cstdint>

namespace zel::os {

namespace {

// windows-1252 bytes 0x80..0x9F; the five the code page leaves undefined keep their C1 value.
constexpr char32_t kHighControls[32] = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

char32_t fromAnsi(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kHighControls[byte - 0x80];
    return byte;
}

} // namespace

std::string ansiToUtf8(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (char byte : ansi)
        appendUtf8(out, fromAnsi(static_cast<unsigned char>(byte)));
    return out;
}

std::string utf8ToAnsi(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // The decoder moves i past what it read; the loop has no step of its own.
        const char32_t c = decodeUtf8Lenient(utf8, i);
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        // U+20AC is found at index 0 and becomes byte 0x80. A character that the code page lacks
        // stays '?', so one character always gives one byte.
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (kHighControls[k] == c)
                mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

} // namespace zel::os
