/*
 * Small helpers for hex output, text conversion, trimming and character replacement. The editing
 * functions change the caller's string and compare single bytes, so in UTF-8 text the character to
 * look for should be ASCII.
 */
#include "gp/Text.h"

#include "oslayer/CodePage.h"

#include <cstring>

namespace ZEL::GP {

// Appends to the text instead of replacing it. Digits come out lowest first and are padded before
// being turned round: 0x1AF with minDigits 5 goes from "FA1" to "FA100" and is appended as
// "001AF". The do loop makes zero give one digit.
void toHex(std::string& text, std::uint32_t value, int minDigits)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string reversed;
    do {
        reversed += digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (static_cast<int>(reversed.size()) < minDigits)
        reversed += '0';
    text.append(reversed.rbegin(), reversed.rend());
}

std::string bytesToHex(const void* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::string text(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0xF];
    }
    return text;
}

std::string bytesToHex(const std::vector<std::uint8_t>& bytes) { return bytesToHex(bytes.data(), bytes.size()); }

std::string codePageText(const char* text)
{
    if (!text)
        return {};
    return zel::os::ansiToUtf8(std::string_view(text, std::strlen(text)));
}

// Rejects the text as a whole instead of filtering it: a single zero byte or non-ASCII byte makes
// the result empty.
std::string stripNonAscii(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0 || byte > 127)
            return {};
    }
    return std::string(text, length);
}

std::string stripNonAscii(const std::string& text) { return stripNonAscii(text.data(), text.size()); }

// With '/', "a/b/c" becomes "a/b" if dropChar is set and "a/b/" if not. A text without the
// character is emptied unless keepIfMissing is set.
void trimAfterLast(std::string& text, char ch, bool dropChar, bool keepIfMissing)
{
    const auto last = text.rfind(ch);
    if (last == std::string::npos) {
        if (!keepIfMissing)
            text.clear();
        return;
    }
    text.resize(dropChar ? last : last + 1);
}

void trimTrailing(std::string& text, char ch)
{
    // The last remaining character is kept even if it matches, so "///" becomes "/".
    while (text.size() > 1 && text.back() == ch)
        text.pop_back();
}

// Removes only a run that is met exactly at the position: "a--b" with position 1 becomes "ab", but
// with position 0 it stays as it is.
void eraseRun(std::string& text, char ch, std::size_t position)
{
    if (position >= text.size() || text[position] != ch)
        return;
    std::size_t end = position;
    while (end < text.size() && text[end] == ch)
        ++end;
    text.erase(position, end - position);
}

void replaceCharWithText(std::string& text, char ch, const std::string& replacement)
{
    // The search goes on behind the inserted text; otherwise a replacement that contains the
    // character, such as "%%" for '%', would be replaced again without end.
    for (std::size_t position = text.find(ch); position != std::string::npos;
         position = text.find(ch, position + replacement.size()))
        text.replace(position, 1, replacement);
}

void replaceCharInPlace(std::string& text, char from, char to)
{
    for (char& c : text)
        if (c == from)
            c = to;
}

// Spaces are in the set whatever the flags say; lineBreaks and tabs add their groups to it.
// Whitespace between other characters stays.
void trimWhitespace(std::string& text, bool lineBreaks, bool tabs, bool front, bool back)
{
    const auto inSet = [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            return true;
        if (lineBreaks && (byte == '\n' || byte == '\f' || byte == '\r' || (byte >= 0x1C && byte <= 0x1F)))
            return true;
        return tabs && (byte == '\t' || byte == '\v');
    };
    if (back)
        while (!text.empty() && inSet(text.back()))
            text.pop_back();
    if (front) {
        std::size_t first = 0;
        while (first < text.size() && inSet(text[first]))
            ++first;
        text.erase(0, first);
    }
}

} // namespace ZEL::GP
