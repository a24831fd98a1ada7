/*
 * Lower-cases only A to Z, leaving other bytes such as those of UTF-8 characters alone, and trims
 * a caller-given set of characters from both ends.
 */
#include "oslayer/AsciiText.h"

namespace zel::os {

std::string asciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string asciiTrim(const std::string& text, const char* spaces)
{
    const auto first = text.find_first_not_of(spaces);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

} // namespace zel::os
