/*
 * Converts numbers to short codes and back. Numbers up to 0xFFF are written as three hexadecimal
 * digits, larger ones in base 36 after an offset is taken off.
 */
#include "engine/SNPID.h"

#include <gp/Text.h>

#include <algorithm>
#include <cstdio>

namespace ZEL::PA {

namespace {

constexpr std::uint32_t hexLimit = 0xFFF;
constexpr std::uint32_t base36Offset = 0xFF0;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Digits and upper-case letters without I and O, which read too much like 1 and 0.
bool inAlphabet(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z' && c != 'I' && c != 'O');
}

} // namespace

std::string snpidText(std::uint32_t number)
{
    if (number <= hexLimit) {
        char text[8];
        std::snprintf(text, sizeof text, "%03x", number);
        return text;
    }
    // 0x1000 leaves 16, which is 'G' and is padded to "00G". The rest is at least 16 here, so the
    // loop always yields a digit.
    std::uint32_t rest = number - base36Offset;
    std::string text;
    while (rest != 0) {
        const std::uint32_t digit = rest % 36;
        text += char(digit < 10 ? '0' + digit : 'A' + digit - 10);
        rest /= 36;
    }
    std::reverse(text.begin(), text.end());
    if (text.size() < 3)
        text.insert(0, 3 - text.size(), '0');
    return text;
}

std::uint32_t snpidFromText(const std::string& text)
{
    // Characters after the third are ignored.
    const std::string taken = text.substr(0, 3);
    std::string upper = taken;
    try {
        ZEL::GP::toUpper(upper);
    } catch (const std::exception&) {
        return 0; // not UTF-8, so certainly not a product number
    }
    if (!std::all_of(upper.begin(), upper.end(), inAlphabet))
        return 0;
    // Hexadecimal goes first, so "0ff" gives 255. An empty text passes both tests and must not
    // reach stoul, which would throw.
    if (std::all_of(taken.begin(), taken.end(), isHexDigit))
        return taken.empty() ? 0 : std::uint32_t(std::stoul(taken, nullptr, 16));
    std::uint32_t value = 0;
    // Subtracting 55 turns 'A' into 10, so "00G" gives 16 and, with the offset, 0x1000.
    for (char c : upper)
        value = value * 36 + std::uint32_t(c <= '9' ? c - '0' : c - 55);
    return value + base36Offset;
}

} // namespace ZEL::PA
