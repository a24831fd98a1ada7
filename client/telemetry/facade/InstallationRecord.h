#pragma once

#include "GlobalTelemetry.h"

namespace zel::cloud::client::installationRecord {

// What the installation loggers of both programs do with their one record, under their own mutex.
// `Timer` is QElapsedTimer in the programs (isValid, elapsed in milliseconds); tests give one they
// control.

// The package's part of the record; the size is kept in whole MiB, to 32 bits.
inline void setPackage(InstallationEvent& record, const QString& packageName, const QString& packageVersion,
    quint64 sizeInBytes, qint32 installerType, qint32 source)
{
    record.packageName = packageName;
    record.packageVersion = packageVersion;
    record.installerSizeMiB = quint32(sizeInBytes >> 20);
    record.installerType = installerType;
    record.source = source;
}

// Ends the phase: the seconds since the timer was started (0 if it never was), the phase, the
// state and the reason (empty on success), and the record goes to the process-wide telemetry.
template <class Timer>
void sendPhase(InstallationEvent& record, const Timer& timer, qint32 phase, qint32 state, const QString& failureReason)
{
    record.secondsSincePhaseStarted = timer.isValid() ? double(timer.elapsed()) * 0.001 : 0.0;
    record.phase = phase;
    record.state = state;
    record.failureReason = failureReason;
    GlobalTelemetry::instance().trackInstallation(record);
}

} // namespace zel::cloud::client::installationRecord
