/*
 * Reads INF text into a map of sections, each a map of keys to raw values, and answers look-ups
 * from it. Section and key names are stored and searched in lower case. Values keep their quotes
 * and %name% references until value() resolves them, so the strings section may come after the
 * lines that use it.
 */
#include "oslayer/InfFile.h"

#include "oslayer/AsciiText.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace zel::os {

namespace {

// INF files come with CRLF line ends.
constexpr const char* kBlanks = " \t\r";

// The line without its comment: a ";" outside double quotes starts one.
std::string withoutComment(const std::string& line)
{
    // In `"a;b" ; note` the first semicolon is inside quotes and stays; the second one ends the
    // line.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

std::string unquoted(const std::string& value)
{
    std::string out;
    for (char c : value)
        if (c != '"')
            out += c;
    return out;
}

} // namespace

// False comes only from a section line without "]"; the sections read before it stay in the map.
// Entries ahead of the first section go under the empty name.
bool InfFile::parse(const std::string& text)
{
    m_sections.clear();
    std::istringstream lines(text);
    std::string line;
    std::string section;
    while (std::getline(lines, line)) {
        line = asciiTrim(withoutComment(line), kBlanks);
        if (line.empty())
            continue;
        if (line[0] == '[') {
            const std::size_t end = line.find(']');
            if (end == std::string::npos)
                return false;
            section = asciiLower(asciiTrim(line.substr(1, end - 1), kBlanks));
            // Creates the section even if no entry follows, so that hasSection() finds it.
            m_sections[section];
            continue;
        }
        const std::size_t equals = line.find('=');
        // A line without "=" becomes a key with an empty value: substr() with npos takes the whole
        // line.
        const std::string key = asciiLower(asciiTrim(unquoted(line.substr(0, equals)), kBlanks));
        const std::string raw = equals == std::string::npos ? std::string() : asciiTrim(line.substr(equals + 1), kBlanks);
        // emplace keeps the first value when a key comes twice in a section.
        m_sections[section].emplace(key, raw);
    }
    return true;
}

bool InfFile::hasSection(const std::string& section) const { return m_sections.count(asciiLower(section)) != 0; }

std::optional<std::string> InfFile::value(const std::string& section, const std::string& key) const
{
    const auto found = m_sections.find(asciiLower(section));
    if (found == m_sections.end())
        return std::nullopt;
    const auto entry = found->second.find(asciiLower(key));
    if (entry == found->second.end())
        return std::nullopt;
    // Quotes go last, so those around a text with references are removed as well.
    return unquoted(substitute(entry->second));
}

std::string InfFile::substitute(const std::string& raw) const
{
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A "%" without a partner is copied as it is.
        const std::size_t end = raw[i] == '%' ? raw.find('%', i + 1) : std::string::npos;
        if (end == std::string::npos) {
            out += raw[i];
            continue;
        }
        const std::string name = raw.substr(i + 1, end - i - 1);
        if (name.empty()) {
            out += '%'; // "%%" is a percent sign
        } else {
            const auto strings = m_sections.find("strings");
            const std::map<std::string, std::string> none;
            const auto& table = strings == m_sections.end() ? none : strings->second;
            const auto found = table.find(asciiLower(name));
            // An unknown name stays in the text with its percent signs. A found string is inserted
            // as it is, without resolving references inside it.
            out += found != table.end() ? unquoted(found->second) : raw.substr(i, end - i + 1);
        }
        i = end;
    }
    return out;
}

} // namespace zel::os
