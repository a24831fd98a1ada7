/*
 * Each setter stores its value before it emits, so a directly connected slot that reads the
 * property back sees the new one.
 */
#include "startup/ClientState.h"

namespace zel::cloud::client {

void ClientState::setGlobalRefreshRunning(bool running)
{
    if (m_globalRefreshRunning == running)
        return;
    m_globalRefreshRunning = running;
    emit globalRefreshRunningChanged(running);
}

void ClientState::setGlobalRefreshEnabled(bool enabled)
{
    if (m_globalRefreshEnabled == enabled)
        return;
    m_globalRefreshEnabled = enabled;
    emit globalRefreshEnabledChanged(enabled);
}

void ClientState::setLastGlobalRefreshTime(const QDateTime& time)
{
    if (m_lastGlobalRefreshTime == time)
        return;
    m_lastGlobalRefreshTime = time;
    emit lastGlobalRefreshTimeChanged(time);
}

void ClientState::startGlobalRefresh()
{
    // The request does not set the running flag itself, so repeated calls emit again until
    // setGlobalRefreshRunning(true) arrives.
    if (m_globalRefreshEnabled && !m_globalRefreshRunning)
        emit globalRefreshTriggered();
}

} // namespace zel::cloud::client
