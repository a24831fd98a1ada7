#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Text helpers of the platform library. Texts are 8-bit strings holding UTF-8.

// Base64 with the standard alphabet and "=" padding, no line breaks.
std::string base64Encode(const std::vector<std::uint8_t>& bytes);
std::string base64Encode(const void* data, std::size_t size);
// Throws std::logic_error on bad input (missing padding, incorrect padding, non-alphabet characters).
std::vector<std::uint8_t> base64Decode(const std::string& text);

namespace ZEL::GP {

// Appends the value in upper-case hexadecimal, padded with "0" to at least minDigits digits.
void toHex(std::string& text, std::uint32_t value, int minDigits);
// Two lower-case hexadecimal digits per byte, high digit first.
std::string bytesToHex(const std::vector<std::uint8_t>& bytes);
std::string bytesToHex(const void* data, std::size_t size);

// Case conversion in place, by Unicode code point; malformed UTF-8 throws std::out_of_range.
void toUpper(std::string& text);
void toLower(std::string& text);
// Only the bytes [start, start + count) (cut at the end); start must begin a character.
void toUpperRange(std::string& text, std::size_t start, std::size_t count);
// -1, 0 or 1; case-insensitive unless caseSensitive. Malformed UTF-8 throws std::out_of_range.
int compareUtf8(const char* a, const char* b, bool caseSensitive);

// UTF-8 form of a zero-terminated text in the system's ANSI code page.
std::string codePageText(const char* text);

// A copy when every byte lies in 1..127, else an empty text.
std::string stripNonAscii(const std::string& text);
std::string stripNonAscii(const char* text, std::size_t length);

// Cuts the text right after the last ch (or at it, when dropChar); when ch is missing the text is
// emptied, or kept when keepIfMissing.
void trimAfterLast(std::string& text, char ch, bool dropChar, bool keepIfMissing);
// Removes the run of ch at the end, but never the first character.
void trimTrailing(std::string& text, char ch);
// When text[position] is ch, removes it and all directly following copies of ch.
void eraseRun(std::string& text, char ch, std::size_t position);
// Replaces every ch by the replacement (removes it when the replacement is empty).
void replaceCharWithText(std::string& text, char ch, const std::string& replacement);
void replaceCharInPlace(std::string& text, char from, char to);
// Removes blanks (plus line breaks and separators 0x1C-0x1F with lineBreaks, plus horizontal and
// vertical tabs with tabs) from the front and/or the back.
void trimWhitespace(std::string& text, bool lineBreaks, bool tabs, bool front, bool back);

} // namespace ZEL::GP
