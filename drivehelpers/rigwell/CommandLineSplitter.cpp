/*
 * Collects characters into arguments in one pass, then strips the outer double quotes in a second,
 * so that quotes can group blanks before they are removed.
 */
#include "CommandLineSplitter.h"

namespace zel::rigwell {

std::vector<std::string> splitCommandLine(const std::string& line)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (const char c : line) {
        if (arguments.size() == kMaxArguments)
            break;
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
            continue;
        }
        if (c == '"' || c == '\'')
            quoted = !quoted;
        current += c;
        inArgument = true;
    }
    if (inArgument && arguments.size() < kMaxArguments)
        arguments.push_back(current);
    for (std::string& argument : arguments) {
        if (!argument.empty() && argument.front() == '"')
            argument.erase(0, 1);
        // Checked again because an argument of a single double quote is already empty after the
        // first removal.
        if (!argument.empty() && argument.back() == '"')
            argument.pop_back();
    }
    return arguments;
}

} // namespace zel::rigwell
