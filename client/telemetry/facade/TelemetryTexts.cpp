/*
 * Translates the one-based numbers of the event records into fixed texts. Each function owns a
 * table and leaves the range check to one shared lookup, so the position of a text in its table is
 * its number and reordering a table changes what is reported.
 */
#include "TelemetryTexts.h"

#include <cstddef>

namespace zel::cloud::client::telemetryTexts {

namespace {

// Taking the array by reference lets the compiler supply its length N. State 3 reads texts[2],
// "Succeeded"; 0, negative numbers, numbers above N and null entries give "Unknown". The range is
// tested before the table is read.
template <std::size_t N>
const char* textOf(const char* const (&texts)[N], qint32 number)
{
    return number >= 1 && static_cast<std::size_t>(number) <= N && texts[number - 1] ? texts[number - 1] : "Unknown";
}

} // namespace

const char* phase(qint32 phase)
{
    static const char* const texts[] = {"DownloadCheck", "Download", "InstallationPreparation", "Installation"};
    return textOf(texts, phase);
}

const char* state(qint32 state, InstallationForm form)
{
    static const char* const texts[] = {"Queued", "Started", "Succeeded", "Partially Succeeded", "Failed"};
    static const char* const upshiftTexts[] = {"Queued", "Started", "Succeeded", "Failed"};
    // The tables differ in length, so 5 is "Failed" for the client and "Unknown" for Upshift.
    return form == InstallationForm::Upshift ? textOf(upshiftTexts, state) : textOf(texts, state);
}

const char* installerType(qint32 type)
{
    static const char* const texts[] = {"FullProduct", "Update", "Content"};
    return textOf(texts, type);
}

const char* installationType(qint32 type)
{
    static const char* const texts[] = {"Initial installation", "Re-installation"};
    return textOf(texts, type);
}

const char* source(qint32 source)
{
    static const char* const texts[] = {"VelmoApi", "InstallMedia"};
    return textOf(texts, source);
}

const char* downloadBackend(qint32 backend)
{
    static const char* const texts[] = {"PAL", "aria2w"};
    return textOf(texts, backend);
}

} // namespace zel::cloud::client::telemetryTexts
