#pragma once

#include "InstallationEventLogger.h"

#include "GlobalTelemetry.h"

#include <QElapsedTimer>

#include <mutex>

namespace zel::cloud::client::selfupdatehelper {

// One installation record, completed by each event and sent through the process-wide telemetry.
// `Timer` is QElapsedTimer in the program (start, isValid, elapsed in milliseconds); tests give
// one they control. Every operation holds the mutex for its whole body.
template <class Timer = QElapsedTimer>
class TelemetryInstallationEventLogger : public InstallationEventLogger {
public:
    void setAttributes(const QString& packageName, const QString& packageVersion, quint64 sizeInBytes,
        qint32 installerType, qint32 source, qint32 downloadBackend) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_event.packageName = packageName;
        m_event.packageVersion = packageVersion;
        m_event.installerSizeMiB = quint32(sizeInBytes >> 20);
        m_event.installerType = installerType;
        m_event.source = source;
        m_event.downloadBackend = downloadBackend;
    }

    void setPackageInfo(const QString& packageName, const QString& packageVersion, qint32 source) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_event.packageName = packageName;
        m_event.packageVersion = packageVersion;
        m_event.source = source;
    }

    void logEvent(qint32 event, const QString& message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        switch (event) {
        case 1:
        case 5:
            m_timer.start();
            return;
        case 3:
        case 4:
            send(kDownload, event == 3, message);
            return;
        case 7:
        case 8:
            send(kInstallation, event == 7, message);
            return;
        default:
            return;
        }
    }

    Timer& timer() { return m_timer; }

private:
    static constexpr qint32 kDownload = 2;
    static constexpr qint32 kInstallation = 4;
    static constexpr qint32 kSucceeded = 3;
    static constexpr qint32 kFailed = 4;

    void send(qint32 phase, bool succeeded, const QString& message)
    {
        m_event.phase = phase;
        m_event.state = succeeded ? kSucceeded : kFailed;
        m_event.failureReason = succeeded ? QString() : message;
        m_event.secondsSincePhaseStarted = m_timer.isValid() ? double(m_timer.elapsed()) * 0.001 : 0.0;
        GlobalTelemetry::instance().trackInstallation(m_event);
    }

    std::mutex m_mutex;
    InstallationEvent m_event;
    Timer m_timer;
};

} // namespace zel::cloud::client::selfupdatehelper
