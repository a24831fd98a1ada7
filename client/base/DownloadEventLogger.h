#pragma once

#include <QString>
#include <QtGlobal>

namespace zel::cloud::client {

// Reports the course of downloads. Codes: 1 enqueued (the phase's clock starts), 2 started,
// 3 finished, 4 failed with the text. Types and source are numbered as in the telemetry texts.
class DownloadEventLogger {
public:
    virtual ~DownloadEventLogger() = default;
    virtual void setAttributes(const QString& packageName, const QString& packageVersion, quint64 sizeInBytes,
        qint32 installerType, qint32 installationType, qint32 source) = 0;
    virtual void logEvent(qint32 code, const QString& text) = 0;
};

} // namespace zel::cloud::client
