/*
 * Runs one combined refresh at a time and works out when it has ended. start() closes m_allowed,
 * raises m_running and starts some of the participants. Their refreshingChanged signals lead to
 * updateRunningState(), which stops the 500 ms timer while anything is busy and starts it once all
 * are quiet. That timeout ends the run, stamps the time and starts the 1000 ms timer, whose
 * timeout opens m_allowed again.
 */
#include "views/GlobalRefresh.h"

#include "InstalledProductsScan.h"
#include "OwnedProductsCheck.h"
#include "PALDownloadCheck.h"
#include "ProductResourcesRetrieval.h"
#include "RelevantProductsModel.h"
#include "startup/ClientState.h"

#include <QMutexLocker>

namespace zel::cloud::client {

GlobalRefresh::GlobalRefresh(InstalledProductsScan& installedProductsScan, PALDownloadCheck& check1,
    PALDownloadCheck& check2, PALDownloadCheck& check3, PALDownloadCheck& check4,
    OwnedProductsCheck& ownedProductsCheck, ProductResourcesRetrieval& resourcesRetrieval,
    RelevantProductsModel& relevantProducts)
    : m_installedProductsScan(installedProductsScan)
    , m_downloadChecks{&check1, &check2, &check3, &check4}
    , m_ownedProductsCheck(ownedProductsCheck)
    , m_resourcesRetrieval(resourcesRetrieval)
    , m_relevantProducts(relevantProducts)
{
    connect(&m_installedProductsScan, &InstalledProductsScan::refreshingChanged, this, &GlobalRefresh::updateRunningState);
    for (PALDownloadCheck* check : m_downloadChecks)
        connect(check, &PALDownloadCheck::refreshingChanged, this, &GlobalRefresh::updateRunningState);
    connect(&m_ownedProductsCheck, &OwnedProductsCheck::refreshingChanged, this, &GlobalRefresh::updateRunningState);
    connect(&m_resourcesRetrieval, &ProductResourcesRetrieval::refreshingChanged, this, &GlobalRefresh::updateRunningState);

    // QTimer::start is overloaded, so the cast picks the version without arguments, which uses the
    // intervals set below.
    const auto startTimer = static_cast<void (QTimer::*)()>(&QTimer::start);
    connect(this, &GlobalRefresh::startAreWeReallyDoneTimer, &m_areWeReallyDoneTimer, startTimer);
    connect(this, &GlobalRefresh::stopAreWeReallyDoneTimer, &m_areWeReallyDoneTimer, &QTimer::stop);
    connect(&m_areWeReallyDoneTimer, &QTimer::timeout, this, &GlobalRefresh::onAreWeReallyDoneTimer);
    connect(this, &GlobalRefresh::startFloodProtectionTimer, &m_floodProtectionTimer, startTimer);
    connect(&m_floodProtectionTimer, &QTimer::timeout, this, &GlobalRefresh::onFloodProtectionTimer);
    m_areWeReallyDoneTimer.setSingleShot(true);
    m_floodProtectionTimer.setSingleShot(true);
    m_areWeReallyDoneTimer.setInterval(500);
    m_floodProtectionTimer.setInterval(1000);
}

QDateTime GlobalRefresh::lastRefresh() const
{
    QMutexLocker lock(&m_lastRefreshMutex);
    return m_lastRefresh;
}

void GlobalRefresh::start()
{
    // m_allowed stays false from the start of a run until the flood-protection timeout, so a
    // trigger in that span is dropped, not queued.
    if (!m_allowed)
        return;
    // The exchange lets one caller through when two arrive together. The flag must be up before
    // any participant starts, because updateRunningState() ignores their signals while it is
    // false.
    if (m_running.exchange(true))
        return;
    if (m_allowed.exchange(false))
        emit allowedChanged(false);
    emit runningChanged(true);

    // A participant that is already busy is not started again; the work it is doing counts towards
    // this run.
    if (!m_installedProductsScan.isRefreshing())
        m_installedProductsScan.refresh();
    // Only the second check of kind 2 is started here; the others are only waited for.
    if (!m_downloadChecks[1]->isRefreshing)
        m_downloadChecks[1]->refresh();
    if (!m_resourcesRetrieval.isRefreshing())
        m_resourcesRetrieval.start();
    m_relevantProducts.reset();
}

bool GlobalRefresh::anyParticipantRefreshing() const
{
    if (m_installedProductsScan.isRefreshing() || m_ownedProductsCheck.isRefreshing()
        || m_resourcesRetrieval.isRefreshing())
        return true;
    for (const PALDownloadCheck* check : m_downloadChecks) {
        if (check->isRefreshing)
            return true;
    }
    return false;
}

// Stopping the timer matters when one participant begins after another ends. If the scan ends at 0
// ms and the retrieval runs from 300 to 900 ms, the first countdown is cancelled and the run ends
// at about 1400 ms.
void GlobalRefresh::updateRunningState()
{
    if (!m_running)
        return;
    if (anyParticipantRefreshing())
        emit stopAreWeReallyDoneTimer();
    else
        emit startAreWeReallyDoneTimer();
}

void GlobalRefresh::onAreWeReallyDoneTimer()
{
    // A timeout that finds the run already ended leaves here, so the end is reported and stamped
    // once per run.
    if (!m_running.exchange(false))
        return;
    emit runningChanged(false);
    const QDateTime now = QDateTime::currentDateTime();
    bool changed = false;
    {
        // The lock ends before the signal goes out: the mutex is not recursive, and a directly
        // connected slot that calls lastRefresh() would otherwise deadlock.
        QMutexLocker lock(&m_lastRefreshMutex);
        if (now != m_lastRefresh) {
            m_lastRefresh = now;
            changed = true;
        }
    }
    if (changed)
        emit lastRefreshChanged(now);
    emit startFloodProtectionTimer();
}

void GlobalRefresh::onFloodProtectionTimer()
{
    if (m_allowed.exchange(true))
        return;
    emit allowedChanged(true);
}

void connectGlobalRefresh(ClientState& state, GlobalRefresh& refresh)
{
    QObject::connect(&state, &ClientState::globalRefreshTriggered, &refresh, &GlobalRefresh::start);
    QObject::connect(&refresh, &GlobalRefresh::runningChanged, &state, &ClientState::setGlobalRefreshRunning);
    QObject::connect(&refresh, &GlobalRefresh::allowedChanged, &state, &ClientState::setGlobalRefreshEnabled);
    QObject::connect(&refresh, &GlobalRefresh::lastRefreshChanged, &state, &ClientState::setLastGlobalRefreshTime);
    state.setGlobalRefreshEnabled(refresh.isAllowed());
    state.setGlobalRefreshRunning(refresh.isRunning());
    state.setLastGlobalRefreshTime(refresh.lastRefresh());
}

} // namespace zel::cloud::client
