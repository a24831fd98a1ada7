#pragma once

#include <map>
#include <optional>
#include <string>

namespace zel::os {

// A setup information file (INF) as SetupAPI reads it: "[Section]" headers, "key = value" lines,
// ";" comments outside quotes, values between double quotes, and "%name%" replaced from the
// [Strings] section. Section and key names compare without regard to case.
class InfFile {
public:
    // Parses the text; false when a section header is not closed.
    bool parse(const std::string& text);

    bool hasSection(const std::string& section) const;
    // The value of a key in a section, strings substituted and quotes removed.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;

private:
    std::string substitute(const std::string& raw) const;

    // lower-case section -> lower-case key -> raw value
    std::map<std::string, std::map<std::string, std::string>> m_sections;
};

} // namespace zel::os
