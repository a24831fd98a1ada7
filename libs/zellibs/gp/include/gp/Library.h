#pragma once

#include <cstdint>

namespace ZEL::GP {

// The interface and library versions this build of the platform library accepts.
constexpr std::uint32_t kInterfaceVersion = 0x2030000;
constexpr std::uint32_t kLibraryVersion = 0xF0002;

// Four-character code with the first letter in the high byte: fourCC("Orva").
constexpr std::uint32_t fourCC(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16)
        | (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

// Builds the library's process-wide state once, on the main thread, before other threads use it.
// A second call without terminate() is a failed check (the error box ends the process).
// Answers false (after tearing down again) when a start step fails.
bool initialize(std::uint32_t applicationCode, const char* companyName, std::uint32_t interfaceVersion,
    std::uint32_t libraryVersion);

// Tears down what initialize() built; runs on the main thread after the other threads have ended.
void terminate();

// Sets the library's language code (at most 15 characters); null or empty picks one from the
// user's default language: DEU, SPA, FRA, ITA, JPN, else ENG.
void setLanguage(const char* code);

// The version checks of initialize() alone, for libraries built on this one.
void checkLibraryVersion(std::uint32_t interfaceVersion, std::uint32_t libraryVersion);

bool isInitialized();
std::uint32_t applicationCode();
const char* languageCode();

} // namespace ZEL::GP
