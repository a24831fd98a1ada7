/*
 * Gathers the package details in one record and turns event numbers into phase reports. The
 * setters fill the record, a start event restarts the one timer that both phases share, and a
 * finishing event hands record and timer to sendPhase through send(). Details therefore have to be
 * set before the finishing event that should carry them.
 */
#pragma once

#include "InstallationEventLogger.h"

#include "InstallationRecord.h"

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
        // One lock covers both writes, so an event logged from the worker's thread cannot meet a
        // half-filled record.
        std::lock_guard<std::mutex> lock(m_mutex);
        installationRecord::setPackage(m_event, packageName, packageVersion, sizeInBytes, installerType, source);
        m_event.downloadBackend = downloadBackend;
    }

    void setPackageInfo(const QString& packageName, const QString& packageVersion, qint32 source) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Size, installer type and download backend keep their earlier values.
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
            // Event 3 becomes phase 2 with state 3, event 4 becomes phase 2 with state 4.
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
    // The first two are phases and the last two states, numbered as in InstallationEvent, so 4 is
    // the installation as a phase but a failure as a state.
    static constexpr qint32 kDownload = 2;
    static constexpr qint32 kInstallation = 4;
    static constexpr qint32 kSucceeded = 3;
    static constexpr qint32 kFailed = 4;

    // The caller already holds m_mutex; locking it again here would deadlock, since std::mutex is
    // not recursive.
    void send(qint32 phase, bool succeeded, const QString& message)
    {
        // A message that comes with a success is dropped, so only failures carry a reason.
        installationRecord::sendPhase(m_event, m_timer, phase, succeeded ? kSucceeded : kFailed,
            succeeded ? QString() : message);
    }

    std::mutex m_mutex;
    InstallationEvent m_event;
    Timer m_timer;
};

} // namespace zel::cloud::client::selfupdatehelper
