/*
 * Passes each telemetry call to the installed target while holding one mutex, so a change of
 * target waits for a running call to finish. The mutex is not recursive: a target must not call
 * back into this object.
 */
#include "GlobalTelemetry.h"

namespace zel::cloud::client {

GlobalTelemetry& GlobalTelemetry::instance()
{
    // Built on first use; the language makes this initialisation thread-safe.
    static GlobalTelemetry global;
    return global;
}

void GlobalTelemetry::setTelemetry(Telemetry* target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once the lock is released, no forwarded call is still running in the previous target, so its
    // owner may destroy it.
    m_target = target ? target : &m_doNothing;
}

void GlobalTelemetry::setEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target->setEnabled(enabled);
}

bool GlobalTelemetry::isEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_target->isEnabled();
}

void GlobalTelemetry::setFeatureUsage(const FeatureUsage& usage)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target->setFeatureUsage(usage);
}

void GlobalTelemetry::trackBatchRelocation(const BatchRelocationEvent& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target->trackBatchRelocation(event);
}

void GlobalTelemetry::trackRelocation(const RelocationEvent& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target->trackRelocation(event);
}

void GlobalTelemetry::trackInstallation(const InstallationEvent& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target->trackInstallation(event);
}

} // namespace zel::cloud::client
