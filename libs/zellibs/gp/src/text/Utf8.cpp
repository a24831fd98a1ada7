/*
 * Decodes UTF-8 strictly and leaves encoding and case conversion to the system layer. The position
 * moves only after the checks have passed, so it still marks the faulty character when an
 * exception is thrown.
 */
#include "Utf8.h"

#include "oslayer/Unicode.h"

#include <stdexcept>

namespace ZEL::GP::detail {

namespace {

[[noreturn]] void invalid()
{
    throw std::out_of_range("Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
}

} // namespace

// The position must be below length, as the first byte is read without a check. For C3 A9 the lead
// byte gives 3, and (3 << 6) | 0x29 is 0xE9.
char32_t decodeUtf8(const char* text, std::size_t length, std::size_t& position)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80) {
        ++position;
        return lead;
    }
    int extra;
    char32_t c;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        invalid();
    }
    if (position + extra >= length)
        invalid();
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[position + k]);
        if ((next & 0xC0) != 0x80)
            invalid();
        c = (c << 6) | (next & 0x3F);
    }
    // The minimum catches over-long forms: C0 80 decodes to 0, which is below the 0x80 that a
    // two-byte sequence must reach.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        invalid();
    position += extra + 1;
    return c;
}

// Has to agree with appendUtf8, because mapRange relies on it to decide whether a character can be
// overwritten in place.
std::size_t utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2
        : c < 0x10000                                                ? 3
                                                                     : 4; }

void appendUtf8(std::string& out, char32_t c) { zel::os::appendUtf8(out, c); }

char32_t upperOf(char32_t c) { return zel::os::upperCaseOf(c); }

char32_t lowerOf(char32_t c) { return zel::os::lowerCaseOf(c); }

} // namespace ZEL::GP::detail
