#pragma once

#include <string>

namespace zel::commons {

// "critical" 1, "important" 2, "maintenance" 3, "optional" 4, anything else 0 (case-insensitive).
int updateCategoryFromText(const std::string& text);

// "all" 1, "en"/"eng" 2, "de"/"deu" 3, "es"/"spa" 4, "fr"/"fra" 5, "jp"/"jpn" 6, anything else 0.
int languageFromText(const std::string& text);

} // namespace zel::commons
