#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zel::os {

// Host path of the running executable (GetModuleFileName of the process), never truncated;
// empty when it cannot be read.
std::string executableHostPath();

// Windows form of executableHostPath().
std::string executablePath();

// GetCurrentProcessId.
std::uint32_t currentProcessId();

// OpenProcess + GetExitCodeProcess == STILL_ACTIVE as one question: whether the process of that id
// still runs. A process of another user runs too; one that has ended but was not reaped yet (a
// zombie) has ended. 0 and ids above the host's largest process id answer false without asking the
// system (as a host pid, 0 and 4294967295 would address whole process groups).
bool processStillRunning(std::uint32_t processId);

// GetCurrentDirectory: the Windows form of the current folder; empty when it cannot be read.
std::string currentDirectory();

// The process's command line as one text (GetCommandLineW): the argument vector as started, joined
// by joinCommandLine.
std::string processCommandLine();

// Arguments joined with one blank; an element that is empty or holds a blank or a tab is put
// between double quotes.
std::string joinCommandLine(const std::vector<std::string>& arguments);

} // namespace zel::os
