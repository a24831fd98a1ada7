/*
 * Maps category and language words to fixed numbers by lower-casing the text and looking it up in
 * a table, with 0 for a word that is not there.
 */
#include "commons/UpdateCategory.h"

#include <locale>
#include <map>

namespace zel::commons {

namespace {

// Keys must be in lower case, since the text is folded before the search. Blanks are not trimmed:
// " critical" gives 0.
int lookUp(const std::map<std::string, int>& table, const std::string& text)
{
    const std::locale locale;
    std::string lower;
    lower.reserve(text.size());
    for (char c : text)
        lower += std::tolower(c, locale);
    const auto found = table.find(lower);
    return found == table.end() ? 0 : found->second;
}

} // namespace

int updateCategoryFromText(const std::string& text)
{
    static const std::map<std::string, int> table = {
        {"critical", 1}, {"important", 2}, {"maintenance", 3}, {"optional", 4}};
    return lookUp(table, text);
}

int languageFromText(const std::string& text)
{
    static const std::map<std::string, int> table = {
        {"all", 1}, {"en", 2}, {"eng", 2}, {"de", 3}, {"deu", 3}, {"es", 4},
        {"spa", 4}, {"fr", 5}, {"fra", 5}, {"jp", 6}, {"jpn", 6}};
    return lookUp(table, text);
}

} // namespace zel::commons
