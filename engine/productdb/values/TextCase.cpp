#include "productdb/values/TextCase.h"

#include <gp/Text.h>

#include <stdexcept>

namespace ZEL::PX3 {

std::string lowerCaseCopy(const std::string& text)
{
    std::string lower = text;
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
