/*
 * Runs a command through the shell and gathers its output until end of file; a pipe that cannot be
 * opened gives an empty string.
 */
#include "testsupport/CommandOutput.h"

#include <cstdio>

namespace zel::test {

std::string commandOutput(const std::string& command)
{
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return text;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

} // namespace zel::test
