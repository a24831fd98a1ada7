// Start and stop of the platform library's process-wide state.
#include "gp/Library.h"

#include "common/LibraryParts.h"
#include "gp/Assertion.h"

#include "oslayer/Locale.h"
#include "oslayer/Ole.h"

#include <cstring>

namespace ZEL::GP {

namespace {

// The source name that failed checks of the library start report.
constexpr const char* kSource = "src/common/init_gp";

std::uint32_t g_applicationCode = fourCC("????");
char g_language[16] = "";
bool g_initialized = false;

bool interfaceMatches(std::uint32_t interfaceVersion) { return interfaceVersion == kInterfaceVersion; }
// Compares the low 16 bits only; libraryInRange() covers the higher ones. For example, 0x1F0001
// can match here but still fails the range.
bool libraryFlavourMatches(std::uint32_t libraryVersion) { return (libraryVersion & 0xFFFF) == (kLibraryVersion & 0xFFFF); }
bool libraryInRange(std::uint32_t libraryVersion) { return libraryVersion >= 0xF0000 && libraryVersion <= 0xFFFFF; }

} // namespace

void checkLibraryVersion(std::uint32_t interfaceVersion, std::uint32_t libraryVersion)
{
    // One report covers both checks; when both fail, the interface mismatch wins and 213 is
    // reported.
    if (!interfaceMatches(interfaceVersion) || !libraryFlavourMatches(libraryVersion))
        assertionFailed(kSource, interfaceMatches(interfaceVersion) ? 216 : 213);
    if (!libraryInRange(libraryVersion))
        assertionFailed(kSource, 219);
}

bool initialize(std::uint32_t applicationCode, const char* companyName, std::uint32_t interfaceVersion,
    std::uint32_t libraryVersion)
{
    // A second start without terminate() in between ends the process, as do the version checks
    // below, because assertionFailed() does not return.
    if (g_initialized)
        assertionFailed(kSource, 62);
    if (!interfaceMatches(interfaceVersion))
        assertionFailed(kSource, 213);
    if (!libraryFlavourMatches(libraryVersion))
        assertionFailed(kSource, 216);
    if (!libraryInRange(libraryVersion))
        assertionFailed(kSource, 219);

    g_applicationCode = applicationCode;
    if (companyName)
        setCompanyName(companyName);

    // The order matters: the volume table listens to the device-change window, so the window must
    // exist first. A false answer or an exception from a step undoes the start, but the
    // application code and company name set above stay.
    const bool started = detail::runStartSteps([] {
        detail::detectOperatingSystemAtStart();
        detail::registerBuiltInFileTypes();
        if (!detail::createDeviceChangeWindow())
            return false;
        detail::startVolumeTable();
        return true;
    });
    if (!started)
        return false;

    zel::os::oleInitialize();
    // Set only after OLE was initialised, so the terminate() call of a failed start does not
    // uninitialise OLE.
    g_initialized = true;
    return true;
}

namespace detail {

bool runStartSteps(const std::function<bool()>& steps)
{
    bool done = false;
    try {
        done = steps();
    } catch (...) {
        // Whatever a step throws, not only std::exception: the start is undone either way.
    }
    // An exception leaves done false, so it takes the same path as a step answering false.
    if (!done)
        terminate();
    return done;
}

} // namespace detail

// Also runs after a partial start, so the three detail functions must cope with parts that were
// never started. The volume table stops before the window it listens to is destroyed.
void terminate()
{
    detail::clearFileTypes();
    detail::stopVolumeTable();
    detail::destroyDeviceChangeWindow();
    if (g_initialized)
        zel::os::oleUninitialize();
    g_initialized = false;
}

void setLanguage(const char* code)
{
    if (!code || !*code) {
        const std::string language = zel::os::userDefaultLanguage();
        // Every choice is a string literal, so code stays valid after the local language string is
        // gone. Languages not listed fall back to "ENG".
        code = language == "de" ? "DEU"
            : language == "es"  ? "SPA"
            : language == "fr"  ? "FRA"
            : language == "it"  ? "ITA"
            : language == "ja"  ? "JPN"
                                : "ENG";
    }
    // A code passed by the caller is stored as given, without checking it against the list above,
    // and cut to 15 characters.
    std::strncpy(g_language, code, sizeof g_language - 1);
    g_language[sizeof g_language - 1] = '\0';
}

bool isInitialized() { return g_initialized; }
std::uint32_t applicationCode() { return g_applicationCode; }
const char* languageCode() { return g_language; }

} // namespace ZEL::GP
