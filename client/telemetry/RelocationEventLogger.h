#pragma once

#include <QString>
#include <QtGlobal>

namespace zel::cloud::client {

// Reports one product's relocation: result 1 success, 2 failure with the text.
class RelocationEventLogger {
public:
    virtual ~RelocationEventLogger() = default;
    virtual void logRelocation(const QString& productName, qint32 result, const QString& failureText) = 0;
};

// Reports a batch relocation: outcome 0 success, 1 partial success, 2 failure.
class BatchRelocationEventLogger {
public:
    virtual ~BatchRelocationEventLogger() = default;
    virtual void logBatchRelocation(qint32 outcome, quint32 failedCount, quint32 successfulCount) = 0;
};

// Relocations as "Relocation" events; other results are ignored.
class TelemetryRelocationEventLogger : public RelocationEventLogger {
public:
    void logRelocation(const QString& productName, qint32 result, const QString& failureText) override;
};

// Batch relocations as "Batch Relocation" events; other outcomes are ignored.
class TelemetryBatchRelocationEventLogger : public BatchRelocationEventLogger {
public:
    void logBatchRelocation(qint32 outcome, quint32 failedCount, quint32 successfulCount) override;
};

} // namespace zel::cloud::client
