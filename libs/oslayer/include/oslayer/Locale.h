#pragma once

#include <string>

namespace zel::os {

// The primary language of the user's default locale (GetUserDefaultLangID), as a lower-case
// ISO 639-1 code ("de", "en", ...), read from LC_ALL, LC_MESSAGES or LANG; "en" when none is set.
std::string userDefaultLanguage();

} // namespace zel::os
