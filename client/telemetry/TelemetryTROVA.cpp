/*
 * Turns the facade's records into events of the telemetry library and leaves starting and ending
 * that library to trovaSession. The constructor starts the session, each track method builds one
 * event with the record's numbers put into words by telemetryTexts, and the destructor ends the
 * session with the last feature usage stored. Until the start has completed, the track methods
 * drop their record.
 */
#include "TelemetryTROVA.h"

#include "TelemetryTexts.h"

#include "TrovaSession.h"

#include "trova/Trova.h"

namespace zel::cloud::client {

namespace {

using zel::trova::Event;
using zel::trova::Value;
using trovaSession::text;

} // namespace

TelemetryTROVA::TelemetryTROVA(const commons::VersionNumber& version)
{
    trovaSession::start(version);
    // Set only after start has returned, so the track methods and the end event depend on a
    // completed start.
    m_initialised = true;
}

TelemetryTROVA::~TelemetryTROVA()
{
    // A null pointer stands for a run in which setFeatureUsage was never called: "Application end"
    // then goes out without the feature properties instead of with zeros.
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
    m_featureUsage = usage;
    m_hasFeatureUsage = true;
}

void TelemetryTROVA::trackBatchRelocation(const BatchRelocationEvent& record)
{
    if (!m_initialised)
        return;
    Event event("Batch Relocation");
    event.setProperty("State", Value(telemetryTexts::state(record.state)));
    event.setProperty("Failed count", Value(std::uint64_t(record.failedCount)));
    event.setProperty("Succeeded count", Value(std::uint64_t(record.succeededCount)));
    zel::trova::track(std::move(event));
}

void TelemetryTROVA::trackRelocation(const RelocationEvent& record)
{
    if (!m_initialised)
        return;
    Event event("Relocation");
    event.setProperty("State", Value(telemetryTexts::state(record.state)));
    event.setProperty("Failure reason", text(record.failureReason));
    event.setProperty("Package name", text(record.packageName));
    zel::trova::track(std::move(event));
}

void TelemetryTROVA::trackInstallation(const InstallationEvent& record)
{
    if (!m_initialised)
        return;
    Event event("Installation");
    event.setProperty("Phase", Value(telemetryTexts::phase(record.phase)));
    // Without a form argument the client's table applies, so 4 reads "Partially Succeeded" and 5
    // "Failed".
    event.setProperty("State", Value(telemetryTexts::state(record.state)));
    event.setProperty("Time since phase started (seconds)", Value(record.secondsSincePhaseStarted));
    event.setProperty("Failure reason", text(record.failureReason));
    event.setProperty("Package name", text(record.packageName));
    event.setProperty("Package version", text(record.packageVersion));
    event.setProperty("Installer type", Value(telemetryTexts::installerType(record.installerType)));
    event.setProperty("Installation type", Value(telemetryTexts::installationType(record.installationType)));
    // The number is in whole MiB, rounded down by setPackage: 1,572,864 bytes (1.5 MiB) are
    // reported as 1.
    event.setProperty("Installer size (MB)", Value(std::uint64_t(record.installerSizeMiB)));
    event.setProperty("Source", Value(telemetryTexts::source(record.source)));
    zel::trova::track(std::move(event));
}

} // namespace zel::cloud::client
