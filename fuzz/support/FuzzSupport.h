#pragma once

// What every fuzz target shares: a machine of its own and checks that end the run.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Gives the process a fresh system root, home and XDG folders below the temporary folder, so that
// a target never reads or writes the machine of the person running it. Removed again at exit.
// Idempotent; the host path of the system root.
const std::string& freshMachine();

// A promise of the code under test did not hold: prints it and aborts, which libFuzzer reports as
// a crash and keeps the input.
[[noreturn]] void fail(const char* what, const std::string& detail = std::string());

inline void check(bool condition, const char* what, const std::string& detail = std::string())
{
    if (!condition)
        fail(what, detail);
}

// Writes bytes to a host file (created or truncated); aborts when it cannot.
void writeHostFile(const std::string& hostPath, const std::uint8_t* data, std::size_t size);

// Registers a function that runs at exit before the sanitizers' own checks (in reverse order).
void atExit(void (*function)());

} // namespace fuzz
