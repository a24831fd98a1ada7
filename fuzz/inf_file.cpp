// Setup information files over hostile text: names compare without regard to case, values come
// without their quotes, and a text that holds no "[" always parses.
#include "FuzzSupport.h"

#include <oslayer/AsciiText.h>
#include <oslayer/InfFile.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

namespace {

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    zel::os::InfFile inf;
    const bool parsed = inf.parse(text);
    if (text.find('[') == std::string::npos)
        fuzz::check(parsed, "a text without section headers did not parse");
    if (!parsed)
        return 0;

    // Ask for every name the text could spell: each header and each key, under each header seen so far.
    std::istringstream lines(text);
    std::string line;
    std::string section;
    int asked = 0;
    while (std::getline(lines, line) && asked < 256) {
        line = zel::os::asciiTrim(line, " \t\r");
        if (!line.empty() && line[0] == '[' && line.find(']') != std::string::npos) {
            section = zel::os::asciiTrim(line.substr(1, line.find(']') - 1), " \t\r");
            if (line.find_first_of(";\"") == std::string::npos)
                fuzz::check(inf.hasSection(section), "a closed section header is not found", section);
            fuzz::check(inf.hasSection(section) == inf.hasSection(upper(section)),
                "section names depend on their case", section);
            continue;
        }
        const std::string key = zel::os::asciiTrim(line.substr(0, line.find('=')), " \t\r");
        ++asked;
        const auto value = inf.value(section, key);
        fuzz::check(value == inf.value(upper(section), upper(key)), "keys depend on their case", key);
        if (value)
            fuzz::check(value->find('"') == std::string::npos, "a value keeps a double quote", *value);
    }
    return 0;
}
