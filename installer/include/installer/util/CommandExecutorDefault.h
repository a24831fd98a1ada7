#pragma once

#include <cstdint>
#include <string>

namespace zel::installer::util {

// Runs one setup program's command line as a child process and waits for it without a time-out.
// The program is the command line's first argument, a Windows path; the rest are split as a setup
// program reads its own command line. With a tempPath the child (and only the child) gets it as TMP.
class CommandExecutorDefault {
public:
    virtual ~CommandExecutorDefault() = default;

    // The child's exit code; a child ended by a signal answers 0xC0000005, as a crashed process does.
    // Throws Exception code 5 when it cannot be started (detail: the error number).
    virtual std::uint32_t execute(const std::wstring& commandLine);

    std::wstring tempPath;
};

} // namespace zel::installer::util
