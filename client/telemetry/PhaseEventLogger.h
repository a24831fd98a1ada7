#pragma once

#include "InstallationRecord.h"

#include <mutex>

namespace zel::cloud::client {

// One record per producer, filled by setAttributes and sent on the end of an item: the time since
// the last enqueued item, the phase, "Succeeded" or "Failed". `Timer` is QElapsedTimer in the
// client (start, isValid, elapsed in milliseconds); tests give one they control.
template <class Interface, class Timer, qint32 Phase>
class PhaseEventLogger : public Interface {
public:
    void setAttributes(const QString& packageName, const QString& packageVersion, quint64 sizeInBytes,
        qint32 installerType, qint32 installationType, qint32 source) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        installationRecord::setPackage(m_event, packageName, packageVersion, sizeInBytes, installerType, source);
        m_event.installationType = installationType;
    }

    void logEvent(qint32 code, const QString& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (code == 1) {
            m_timer.start();
            return;
        }
        if (code != 3 && code != 4)
            return;
        installationRecord::sendPhase(m_event, m_timer, Phase, code == 3 ? 3 : 5, code == 3 ? QString() : text);
    }

    Timer& timer() { return m_timer; }

private:
    std::mutex m_mutex;
    InstallationEvent m_event;
    Timer m_timer;
};

} // namespace zel::cloud::client
