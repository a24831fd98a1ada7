#include "productdb/values/TextCase.h"

#include <gp/Text.h>

#include <stdexcept>

namespace ZEL::PX3 {

std::string lowerCaseCopy(const std::string& text)
{
    std::string lower = text;
    // The names the readers compare are ASCII: C.UTF-8 lowers those letters alone, so they are
    // lowered in place without decoding the text.
    bool ascii = true;
    for (char c : lower)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return lower;
    }
    try {
        ZEL::GP::toLower(lower);
    } catch (const std::exception&) {
        lower = text;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string asciiPrefix(const std::string& text)
{
    std::size_t end = 0;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 1 && static_cast<unsigned char>(text[end]) <= 127)
        ++end;
    return text.substr(0, end);
}

} // namespace ZEL::PX3
