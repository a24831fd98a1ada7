/*
 * Walks UTF-8 text one character at a time and rebuilds it without its malformed bytes, as UTF-8
 * or as UTF-16. Both forms share one walker, so they drop the same bytes.
 */
#include "paths/PathText.h"

#include "text/Utf8.h"

#include <stdexcept>

namespace ZEL::GP::detail {

namespace {

// Calls emit(codePoint) for every well-formed character; a malformed lead byte is skipped alone so
// that the characters after it survive.
template <typename Emit>
void forEachValid(const std::string& text, Emit emit)
{
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t start = position;
        try {
            const char32_t c = decodeUtf8(text.data(), text.size(), position);
            emit(c, start, position);
        } catch (const std::out_of_range&) {
            // Counted from start, wherever the failed decode left position, so the loop always
            // advances.
            position = start + 1;
        }
    }
}

} // namespace

std::string dropInvalidUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    forEachValid(text, [&](char32_t, std::size_t start, std::size_t end) { out.append(text, start, end - start); });
    return out;
}

std::u16string toUtf16Dropping(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    forEachValid(text, [&](char32_t c, std::size_t, std::size_t) {
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // Builds a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
            // 0xD83D and lower ten bits 0x200 give 0xDE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    });
    return out;
}

} // namespace ZEL::GP::detail
