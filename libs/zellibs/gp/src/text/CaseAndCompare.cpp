/*
 * Changes the case of UTF-8 text and compares it by whole characters instead of bytes. Both decode
 * as they go, so malformed text throws std::out_of_range once the faulty character is reached.
 */
#include "gp/Text.h"

#include "Utf8.h"

#include <cstring>

namespace ZEL::GP {

namespace {

// Maps [start, end) character by character. While each mapped character keeps its byte length it is
// written in place; from the first that does not, the rest is re-encoded into a new text.
void mapRange(std::string& text, std::size_t start, std::size_t end, char32_t (*map)(char32_t))
{
    // Both limits are byte offsets and must fall between characters; a range that cuts through one
    // throws. Characters mapped in place before the throw stay changed.
    std::size_t position = start;
    while (position < end) {
        const std::size_t begin = position;
        const char32_t c = detail::decodeUtf8(text.data(), end, position);
        const char32_t mapped = map(c);
        // A different length would shift all bytes behind it, so end and position would no longer
        // fit the text. The rest is therefore read from the unshifted original.
        if (detail::utf8Length(mapped) != position - begin) {
            std::string rebuilt = text.substr(0, begin);
            detail::appendUtf8(rebuilt, mapped);
            while (position < end)
                detail::appendUtf8(rebuilt, map(detail::decodeUtf8(text.data(), end, position)));
            rebuilt.append(text, end, std::string::npos);
            text = std::move(rebuilt);
            return;
        }
        std::string encoded;
        detail::appendUtf8(encoded, mapped);
        text.replace(begin, encoded.size(), encoded);
    }
}

} // namespace

void toUpper(std::string& text) { mapRange(text, 0, text.size(), detail::upperOf); }

void toLower(std::string& text) { mapRange(text, 0, text.size(), detail::lowerOf); }

void toUpperRange(std::string& text, std::size_t start, std::size_t count)
{
    if (start >= text.size())
        return;
    // Comparing with the bytes left avoids an overflow of start + count when count is very large,
    // such as npos.
    const std::size_t end = count > text.size() - start ? text.size() : start + count;
    mapRange(text, start, end, detail::upperOf);
}

// Orders by code point and returns -1, 0 or 1. A text that is the beginning of the other comes
// first, so "ab" precedes "abc". Both pointers must be non-null and zero-terminated.
int compareUtf8(const char* a, const char* b, bool caseSensitive)
{
    const std::size_t lengthA = std::strlen(a);
    const std::size_t lengthB = std::strlen(b);
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        if (i >= lengthA || j >= lengthB) {
            if (i < lengthA)
                return 1;
            if (j < lengthB)
                return -1;
            return 0;
        }
        char32_t ca = detail::decodeUtf8(a, lengthA, i);
        char32_t cb = detail::decodeUtf8(b, lengthB, j);
        if (ca == cb)
            continue;
        if (!caseSensitive) {
            // The upper-case forms also decide the order: '_' (0x5F) sorts before 'a' (0x61) when
            // case matters, but after it when 'a' counts as 'A' (0x41).
            ca = detail::upperOf(ca);
            cb = detail::upperOf(cb);
            if (ca == cb)
                continue;
        }
        return ca < cb ? -1 : 1;
    }
}

} // namespace ZEL::GP
