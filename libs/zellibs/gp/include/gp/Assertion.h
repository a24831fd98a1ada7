#pragma once

#include <cstddef>

namespace ZEL::GP {

// Copies at most the first 255 bytes of the text into the company name (the error box's caption).
void setCompanyName(const char* text);
const char* companyName();

// Reports a failed internal check in the error box ("Error <file>:<line>" and the text) and ends the
// process with exit code 1. Only the first failure of a process reports; it never returns.
[[noreturn]] void assertionFailed(const char* file, int line, const char* text = nullptr);

// Writes "<tag without +/->: <message>\n" to the debugger channel when the tag is enabled.
void debugOutput(const char* tag, const char* message, std::size_t length);
// A missing or empty tag and one beginning with "+" are enabled; all others are not.
bool debugTagEnabled(const char* tag);

} // namespace ZEL::GP

#define ZEL_GP_CHECK(condition, text)                             \
    do {                                                          \
        if (!(condition))                                         \
            ::ZEL::GP::assertionFailed(__FILE__, __LINE__, text); \
    } while (false)
