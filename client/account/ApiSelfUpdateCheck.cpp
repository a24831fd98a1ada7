/*
 * Runs one self-update check at a time and turns the service's answer into a status and a signal.
 * start() claims the Checking status and sends the request; the answer returns through onApiResult
 * or onApiFailure, which ignore answers for another product or request type. Offers are converted,
 * filtered by feasible() and sorted by version, and the highest one is reported. The status is
 * atomic and the error text has its own mutex, so both can be read from other threads.
 */
#include "ApiSelfUpdateCheck.h"

#include "VelmoApi.h"
#include "VelmoApiImpl.h"
#include "AccountLoggingCategories.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <exception>
#include <vector>

namespace zel::cloud::client {

namespace {

constexpr std::int32_t kUpdate = 2;
// An offer carrying this value passes the platform test whatever m_platform is.
constexpr std::int32_t kAllPlatforms = 3;
constexpr auto kUpdates = sdk::ProductDownloadMetadataRequest::Updates;

} // namespace

ApiSelfUpdateCheck::ApiSelfUpdateCheck(VelmoApi& velmoApi, const commons::UPID& ownUpid,
    const commons::VersionNumber& ownVersion, std::int32_t platform, const commons::VersionNumber& operatingSystemVersion)
    : m_velmoApi(velmoApi)
    , m_ownUpid(ownUpid)
    , m_ownVersion(ownVersion)
    , m_platform(platform)
    , m_operatingSystemVersion(operatingSystemVersion)
{
    connect(&velmoApi, &VelmoApi::productDownloadInformationRetrievalResult, this, &ApiSelfUpdateCheck::onApiResult);
    connect(&velmoApi, &VelmoApi::productDownloadInformationRetrievalFailure, this, &ApiSelfUpdateCheck::onApiFailure);
}

ApiSelfUpdateCheck::Mode ApiSelfUpdateCheck::mode()
{
    // Being set is enough, whatever the value, and this variable takes precedence over
    // ZEL_CLIENT_SELF_UPDATE.
    if (qEnvironmentVariableIsSet("ZEL_CLIENT_SKIP_SELF_UPDATE")) {
        qCDebug(logSelfUpdate) << "ZEL_CLIENT_SKIP_SELF_UPDATE is deprecatd, use ZEL_CLIENT_SELF_UPDATE=skip instead";
        return Skip;
    }
    if (!qEnvironmentVariableIsSet("ZEL_CLIENT_SELF_UPDATE"))
        return Normal;
    const QByteArray value = qgetenv("ZEL_CLIENT_SELF_UPDATE");
    if (value == "skip") {
        qCWarning(logSelfUpdate) << "Skipping self update because of ZEL_CLIENT_SELF_UPDATE=skip";
        return Skip;
    }
    if (value == "force") {
        qCWarning(logSelfUpdate) << "Forcing self update because of ZEL_CLIENT_SELF_UPDATE=force";
        return Force;
    }
    // The comparison is exact and case-sensitive: "Skip" or an empty value ends up here as Normal.
    return Normal;
}

bool ApiSelfUpdateCheck::claim(Status status, Status refused)
{
    std::int32_t current = m_status.load();
    do {
        // A failed exchange reloads current, so the refused status is tested again against the
        // fresh value on every round. After a successful exchange, current still holds the
        // previous status.
        if (current == refused)
            return false;
    } while (!m_status.compare_exchange_weak(current, status));
    if (current != status)
        emit statusChanged(status);
    return true;
}

void ApiSelfUpdateCheck::start()
{
    if (mode() == Skip) {
        // Skipping counts as being up to date, so whatever waits for upToDate still runs. A
        // repeated start finds the status already set and does not emit the signal again.
        if (claim(UpToDate, UpToDate))
            emit upToDate();
        return;
    }
    // Compare-and-set: of two starts from two threads only one sends a request.
    if (!claim(Checking, Checking))
        return;
    emit started();
    qCDebug(logSelfUpdate) << "Starting self-update check";
    m_velmoApi.impl().startProductDownloadInformationRetrieval(m_ownUpid, kUpdates);
}

bool ApiSelfUpdateCheck::answersOurs(const commons::UPID& upid, sdk::ProductDownloadMetadataRequest::Type type) const
{
    return upid == m_ownUpid && type == kUpdates;
}

// Decides whether one offer may be installed here. Force waives only the version test; the type,
// product, platform and operating system tests still apply. In Normal mode with own version 1.4,
// an offer of 1.4 is refused and one of 1.5 goes on to the next tests.
bool ApiSelfUpdateCheck::feasible(const ProductDownloadInfo& info) const
{
    if (info.type != kUpdate || !(info.upid == m_ownUpid))
        return false;
    // The mode is read only for an offer that is not newer, so force logs its warning for each of them.
    if (info.version <= m_ownVersion && mode() != Force)
        return false;
    if (info.platform != m_platform && info.platform != kAllPlatforms)
        return false;
    // With an unknown system version no offer can be matched, so the check ends as up to date,
    // even in Force mode.
    if (m_operatingSystemVersion.isNull())
        return false;
    // A null bound means no limit, and both bounds are inclusive: with a minimum of 10.0 and a
    // maximum of 11.0, a system at exactly 10.0 or 11.0 passes.
    if (!info.minimumOsVersion.isNull() && m_operatingSystemVersion < info.minimumOsVersion)
        return false;
    if (!info.maximumOsVersion.isNull() && m_operatingSystemVersion > info.maximumOsVersion)
        return false;
    return true;
}

void ApiSelfUpdateCheck::onApiResult(const commons::UPID& upid, sdk::ProductDownloadMetadataRequest::Type type,
    const QVector<sdk::ProductDownloadMetadata>& metadata)
{
    if (!answersOurs(upid, type))
        return;
    std::vector<ProductDownloadInfo> offers;
    // All artifacts are converted before any is judged, so a single one that throws fails the
    // whole check, even if another would have been a valid update.
    try {
        for (const sdk::ProductDownloadMetadata& artifact : metadata)
            offers.push_back(makeProductDownloadInfo(m_ownUpid, artifact));
    } catch (const std::exception&) {
        const QString text = tr("Could not retrieve an installer from the download service.");
        qCDebug(logSelfUpdate) << "Self update failed:" << text;
        setStatus(Failed);
        {
            // The lock ends before the signals are emitted; a directly connected handler that
            // calls errorMessage() would otherwise block on this non-recursive mutex.
            QMutexLocker lock(&m_errorMutex);
            m_errorMessage = text;
        }
        emit errorMessageChanged(text);
        emit failed(text);
        return;
    }

    std::vector<ProductDownloadInfo> kept;
    for (const ProductDownloadInfo& offer : offers) {
        if (!feasible(offer))
            continue;
        qCDebug(logSelfUpdate) << "Self update: found feasible update" << QString::fromStdString(offer.title);
        kept.push_back(offer);
    }
    if (kept.empty()) {
        qCDebug(logSelfUpdate) << "Self update: up-to-date";
        setStatus(UpToDate);
        emit upToDate();
        return;
    }
    // Stable: of equal versions the one the service listed last wins.
    std::stable_sort(kept.begin(), kept.end(),
        [](const ProductDownloadInfo& a, const ProductDownloadInfo& b) { return a.version < b.version; });
    // After the ascending sort the last element is the newest: 1.2, 1.4 (first), 1.3, 1.4 (second)
    // becomes 1.2, 1.3, 1.4 (first), 1.4 (second), and the second 1.4 is taken. The list is not
    // empty here, as back() requires.
    const ProductDownloadInfo& chosen = kept.back();
    qCDebug(logSelfUpdate) << "Self update: using" << QString::fromStdString(chosen.title)
                           << QString::fromStdString(chosen.version.toString(4));
    setStatus(UpdateFound);
    emit updateFound(chosen);
}

void ApiSelfUpdateCheck::onApiFailure(const commons::UPID& upid, sdk::ProductDownloadMetadataRequest::Type type)
{
    if (!answersOurs(upid, type))
        return;
    qCDebug(logSelfUpdate) << "Self update: API failure";
    // Set before the signal, so a handler of failed() that reads status() sees Failed.
    setStatus(Failed);
    emit failed();
}

SelfUpdateCheck::Status ApiSelfUpdateCheck::status() const
{
    return static_cast<Status>(m_status.load());
}

QString ApiSelfUpdateCheck::errorMessage() const
{
    QMutexLocker lock(&m_errorMutex);
    return m_errorMessage;
}

void ApiSelfUpdateCheck::setStatus(Status status)
{
    if (m_status.exchange(status) != status)
        emit statusChanged(status);
}

} // namespace zel::cloud::client
