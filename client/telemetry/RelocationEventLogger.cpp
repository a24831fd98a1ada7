/*
 * Turns relocation results into events and passes them to the process-wide telemetry object,
 * dropping codes outside the expected range.
 */
#include "RelocationEventLogger.h"

#include "GlobalTelemetry.h"

namespace zel::cloud::client {

void TelemetryRelocationEventLogger::logRelocation(const QString& productName, qint32 result, const QString& failureText)
{
    if (result != 1 && result != 2)
        return;
    RelocationEvent event;
    event.state = result == 1 ? 3 : 5;
    // A text passed along with a success is discarded.
    event.failureReason = result == 1 ? QString() : failureText;
    event.packageName = productName;
    GlobalTelemetry::instance().trackRelocation(event);
}

void TelemetryBatchRelocationEventLogger::logBatchRelocation(qint32 outcome, quint32 failedCount, quint32 successfulCount)
{
    // Keeps the state computed below within 3 to 5; outcome 1, for instance, becomes state 4.
    if (outcome < 0 || outcome > 2)
        return;
    BatchRelocationEvent event;
    event.state = 3 + outcome; // "Succeeded", "Partially Succeeded", "Failed"
    event.failedCount = failedCount;
    event.succeededCount = successfulCount;
    GlobalTelemetry::instance().trackBatchRelocation(event);
}

} // namespace zel::cloud::client
