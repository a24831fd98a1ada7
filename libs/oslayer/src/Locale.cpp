/*
 * Takes the user's language from the first locale variable that yields one, with English as the
 * fallback.
 */
#include "oslayer/Locale.h"

#include <cctype>
#include <cstdlib>

namespace zel::os {

std::string userDefaultLanguage()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value)
            continue;
        std::string code;
        // Stops at the first character that is no letter: "de_DE.UTF-8" gives "de". A value that
        // starts with another character leaves the choice to the next variable.
        for (const char* c = value; std::isalpha(static_cast<unsigned char>(*c)); ++c)
            code += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        if (code == "c" || code == "posix")
            return "en";
        if (!code.empty())
            return code;
    }
    return "en";
}

} // namespace zel::os
