/*
 * Turns the updater's installation records into events of the telemetry library and ties the
 * library's session to the lifetime of one object. The constructor sets the start options, starts
 * the session and marks the object initialised; the destructor ends the session and hands over the
 * feature usage if one was stored. In between, trackInstallation translates the record's numbers
 * into fixed texts through one-based tables and passes the finished event on. Whether sending is
 * allowed is asked of the library, not kept here.
 */
#include "TelemetryTROVA.h"

#include "TrovaSession.h"

#include "trova/Trova.h"
#include "trova/internal/StartOptions.h"

#include <cstddef>

namespace zel::cloud::client {

namespace telemetryTexts {

namespace {

// Numbers count from 1: with the four phases, 4 reads texts[3], "Installation", while 0, -1 and 5
// give "Unknown". The lower bound keeps 0 from reading before the array. N comes from the array
// itself, so a text added at the end of a table widens its range without another change; one
// inserted in the middle would shift the meaning of later numbers.
template <std::size_t N>
const char* textOf(const char* const (&texts)[N], qint32 number)
{
    return number >= 1 && static_cast<std::size_t>(number) <= N ? texts[number - 1] : "Unknown";
}

} // namespace

const char* phase(qint32 phase)
{
    static const char* const texts[] = {"DownloadCheck", "Download", "InstallationPreparation", "Installation"};
    return textOf(texts, phase);
}

const char* state(qint32 state)
{
    static const char* const texts[] = {"Queued", "Started", "Succeeded", "Failed"};
    return textOf(texts, state);
}

const char* installerType(qint32 type)
{
    static const char* const texts[] = {"FullProduct", "Update", "Content"};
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

} // namespace telemetryTexts

namespace {

using zel::trova::Event;
using zel::trova::Value;
using trovaSession::text;

} // namespace

TelemetryTROVA::TelemetryTROVA(const commons::VersionNumber& version)
{
    // The updater runs only for seconds, across the client's end: its start time is wall-clock time.
    zel::trova::StartOptions options = zel::trova::startOptions();
    // The options are read, changed and stored back, so the others keep their values; this happens
    // before the session starts.
    options.startTimeFromSystemClock = true;
    zel::trova::setStartOptions(options);
    trovaSession::start(version);
    m_initialised = true;
}

TelemetryTROVA::~TelemetryTROVA()
{
    // A null pointer tells the session that no usage was set, which differs from a usage with
    // initial values.
    trovaSession::end(m_initialised, m_hasFeatureUsage ? &m_featureUsage : nullptr);
}

void TelemetryTROVA::setEnabled(bool enabled)
{
    zel::trova::setTransferAllowed(enabled);
}

bool TelemetryTROVA::isEnabled() const
{
    return zel::trova::isEnabled();
}

void TelemetryTROVA::setFeatureUsage(const FeatureUsage& usage)
{
    // Kept as a copy until the destructor hands it over; a later call replaces an earlier one.
    m_featureUsage = usage;
    m_hasFeatureUsage = true;
}

void TelemetryTROVA::trackInstallation(const InstallationEvent& record)
{
    if (!m_initialised)
        return;
    Event event("Installation");
    event.setProperty("Phase", Value(telemetryTexts::phase(record.phase)));
    event.setProperty("State", Value(telemetryTexts::state(record.state)));
    event.setProperty("Time since phase started (seconds)", Value(record.secondsSincePhaseStarted));
    event.setProperty("Failure reason", text(record.failureReason));
    event.setProperty("Package name", text(record.packageName));
    event.setProperty("Package version", text(record.packageVersion));
    event.setProperty("Installer type", Value(telemetryTexts::installerType(record.installerType)));
    event.setProperty("Installer size (MB)", Value(std::uint64_t(record.installerSizeMiB)));
    event.setProperty("Source", Value(telemetryTexts::source(record.source)));
    event.setProperty("Download backend", Value(telemetryTexts::downloadBackend(record.downloadBackend)));
    zel::trova::track(std::move(event));
}

} // namespace zel::cloud::client
