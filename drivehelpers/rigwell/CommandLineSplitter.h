#pragma once

#include <string>
#include <vector>

namespace zel::rigwell {

constexpr std::size_t kMaxArguments = 10;

// Splits a command line as the program always has: a double or a single quote toggles one shared
// "quoted" state; outside it a blank or a tab ends an argument. From each argument one leading and
// one trailing double quote are removed, single quotes stay. After ten arguments the rest is ignored.
std::vector<std::string> splitCommandLine(const std::string& line);

} // namespace zel::rigwell
