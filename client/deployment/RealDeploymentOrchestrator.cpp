/*
 * Turns a request for products into downloads and installations and carries them on step by step.
 * A request is first judged as a whole; then each accepted product is noted in m_running and
 * handed to the scheduler or the installer. From there the models' signals drive it: a completed
 * download starts an installation, a completed installation may start an update, and the entry is
 * removed at the end. Requests whose update is not known yet wait in m_parked. Both tables have
 * their own mutex, which is released before other objects are called.
 */
#include "RealDeploymentOrchestrator.h"

#include "DiskSpaceChecker.h"
#include "DownloadScheduler.h"
#include "IEasyPAL.h"
#include "InstallerManager.h"
#include "InstallerPaths.h"
#include "ProductInstallationsModel.h"
#include "RelevantProductsModel.h"
#include "BaseLoggingCategories.h"
#include "ErrorWarningViewModel.h"

#include <QFileInfo>

#include <algorithm>

namespace zel::cloud::client {

namespace {

// A download in one of these states has to go to the scheduler; deployProduct() leaves any other
// to the installation step.
bool notStartedFailedOrPaused(int state)
{
    return state == ProductDownload::NotStarted || state == ProductDownload::Failed || state == ProductDownload::Paused;
}

QString upidText(const zel::commons::UPID& upid) { return QString::fromStdString(upid.toString()); }

} // namespace

RealDeploymentOrchestrator::RealDeploymentOrchestrator(IEasyPAL& easyPal, DownloadScheduler& scheduler,
    InstallerManager& installer, ProductDownloadsModel& downloads, ProductInstallationsModel& installations,
    OwnedProductsModel& owned, DiskSpaceChecker& diskSpace, InstalledProductsModel& installed,
    RelevantProductsModel& relevant, QObject* parent)
    : DeploymentOrchestrator(parent)
    , m_easyPal(easyPal)
    , m_scheduler(scheduler)
    , m_installer(installer)
    , m_downloads(downloads)
    , m_installations(installations)
    , m_owned(owned)
    , m_diskSpace(diskSpace)
    , m_installed(installed)
    , m_relevant(relevant)
{
    // These connections carry a deployment past its first step: the deploy methods only start work
    // and return, and the later steps run from these signals.
    connect(&downloads, &ProductDownloadsModel::downloadStateChanged, this,
        &RealDeploymentOrchestrator::downloadStateChanged);
    connect(&downloads, &ProductDownloadsModel::productDownloadsChanged, this, &RealDeploymentOrchestrator::retryParked);
    connect(&installations, &ProductInstallationsModel::changed, this, &RealDeploymentOrchestrator::installationChanged);
}

QString RealDeploymentOrchestrator::productDisplayName(const ProductDownload& download)
{
    if (download.type == ProductDownload::PlayerEdition)
        return tr("%1 Player").arg(download.displayName);
    return download.displayName;
}

InstallableArtifact RealDeploymentOrchestrator::makeInstallableArtifact(const ProductDownload& download)
{
    InstallableArtifact artifact;
    artifact.upid = download.upid;
    artifact.name = productDisplayName(download);
    artifact.type = download.type;
    artifact.version = download.version;
    artifact.size = download.installerSize;
    artifact.isLocal = download.isFromMedia;
    artifact.installerPath = download.installerPath;
    return artifact;
}

void RealDeploymentOrchestrator::tell(int severity, const QString& title, const QString& description)
{
    LogMessage message;
    message.severity = static_cast<ErrorWarningViewModel::Severity>(severity);
    message.title = title;
    message.description = description;
    message.descriptionTextFormat = Qt::RichText;
    emit logStateChanged(message);
}

void RealDeploymentOrchestrator::deploy(zel::commons::DownloadID id)
{
    const Record download = m_downloads.download(id);
    switch (download->type) {
    case ProductDownload::FullProduct:
    case ProductDownload::PlayerEdition:
        // The request is passed on by product, not by this download, so deploymentSources() may
        // choose an install medium instead.
        deployAll({download->upid}, true);
        break;
    case ProductDownload::Update:
        deployAllUpdates({download->upid}, false);
        break;
    default:
        break;
    }
}

QString RealDeploymentOrchestrator::engineDisplayName(const zel::commons::UPID& upid) const
{
    std::string name;
    if (m_easyPal.getDisplayName(upid, name) != 0)
        return QString();
    return QString::fromStdString(name);
}

std::vector<zel::commons::UPID> RealDeploymentOrchestrator::sortedByDisplayName(
    std::vector<zel::commons::UPID> products) const
{
    // Names are fetched once per product instead of on each comparison. The order is QString's
    // own, which is case-sensitive: "Zither" comes before "alto", and products without a name come
    // first.
    std::vector<std::pair<QString, zel::commons::UPID>> named;
    for (const auto& upid : products)
        named.emplace_back(engineDisplayName(upid), upid);
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    products.clear();
    for (const auto& entry : named)
        products.push_back(entry.second);
    return products;
}

void RealDeploymentOrchestrator::deployAllFromNotInstalled()
{
    std::vector<zel::commons::UPID> products;
    for (const RelevantProductsModel::Entry& entry : m_relevant.notInstalled()) {
        if (entry.flag == 0)
            products.push_back(entry.upid);
    }
    // Not an explicit request, so products already installed in this run are skipped quietly
    // instead of stopping the batch.
    deployAll(sortedByDisplayName(std::move(products)), false);
}

void RealDeploymentOrchestrator::deployAllFromAvailableUpdates()
{
    std::vector<zel::commons::UPID> products;
    for (const RelevantProductsModel::Entry& entry : m_relevant.updatable()) {
        if (entry.flag == 1)
            products.push_back(entry.upid);
    }
    deployAllUpdates(sortedByDisplayName(std::move(products)), false);
}

// Chooses where the product comes from. A download that has left NotStarted wins, so work already
// begun is continued. Otherwise an install medium is preferred, together with the update for its
// version, and the download is only the fallback. A medium beside a NotStarted download thus gives
// the medium as primary and the download as fallback.
RealDeploymentOrchestrator::Sources RealDeploymentOrchestrator::deploymentSources(const zel::commons::UPID& upid) const
{
    Sources sources;
    const Record download = m_downloads.productDownload(upid);
    // Status 2 goes with a record of known type and 1 with an unknown one; deployAll() takes 0 as
    // undecided.
    const Lookup downloadLookup{download->type != ProductDownload::UnknownType ? 2 : 1, download};
    if (downloadLookup.found() && download->state != ProductDownload::NotStarted) {
        sources.primary = downloadLookup;
        return sources;
    }
    const Record medium = m_downloads.mediaDownload(upid);
    if (medium->type != ProductDownload::UnknownType) {
        sources.primary = Lookup{2, medium};
        const auto [status, update] = m_downloads.update(upid, medium->version);
        sources.update = Lookup{static_cast<int>(status), update};
        sources.fallback = downloadLookup;
        return sources;
    }
    sources.primary = downloadLookup;
    return sources;
}

// The download's state decides first, and the installation record counts only when the download is
// neither startable nor under way. A Complete download is therefore Deployable while its record is
// None or Failed, Busy while it is Queued or Installing, and InstalledThisRun once it has
// Succeeded.
RealDeploymentOrchestrator::Readiness RealDeploymentOrchestrator::deploymentReadiness(const ProductDownload& download) const
{
    switch (download.state) {
    case ProductDownload::NotStarted:
    case ProductDownload::Failed:
    case ProductDownload::Paused:
        return Deployable;
    case ProductDownload::Queued:
    case ProductDownload::Active:
    case ProductDownload::Problem:
        return Busy;
    default:
        break;
    }
    switch (m_installations.installation(download.upid).state) {
    case ProductInstallation::None:
    case ProductInstallation::Failed:
        return Deployable;
    case ProductInstallation::Queued:
    case ProductInstallation::Installing:
        return Busy;
    default:
        return InstalledThisRun;
    }
}

void RealDeploymentOrchestrator::preventReinstall()
{
    tell(ErrorWarningViewModel::Error, tr("Installation has been prevented"),
        tr("You cannot install and reinstall in the same session. Please restart Orvane."));
}

// On refusal the user is told here, so the callers only have to return.
bool RealDeploymentOrchestrator::spaceFor(const QList<zel::commons::DownloadID>& ids)
{
    const auto [fits, message] = m_diskSpace.check(ids);
    if (!fits)
        tell(ErrorWarningViewModel::Error, tr("Installation has been prevented"), message);
    return fits;
}

// Works in two passes, so that nothing starts until every product has been judged and the disk
// space for the accepted ones checked together. A refusal therefore leaves no half-started batch.
void RealDeploymentOrchestrator::deployAll(const std::vector<zel::commons::UPID>& products, bool explicitRequest)
{
    std::vector<Sources> collected;
    QList<zel::commons::DownloadID> spaceCheck;
    for (const auto& upid : products) {
        const Sources sources = deploymentSources(upid);
        if (sources.update.status == 0) {
            // The medium's update is not known yet: the whole request waits for the catalogue.
            std::lock_guard<std::mutex> lock(m_parkedMutex);
            // The full list is parked, not just this product: with A, B and C and B undecided, A
            // has been collected but not started, and all three are judged anew by retryParked().
            m_parked.push_back(products);
            return;
        }
        if (!sources.primary.found())
            continue;
        // An unfinished update is judged in place of the medium, because it is fetched before the
        // medium is installed. With a Complete medium and a Paused update, the update makes the
        // product Deployable.
        const bool updateFirst = sources.update.found() && sources.update.record->state != ProductDownload::Complete;
        const ProductDownload& judged = updateFirst ? *sources.update.record : *sources.primary.record;
        const Readiness readiness = deploymentReadiness(judged);
        if (readiness == Busy)
            continue;
        if (readiness == InstalledThisRun) {
            if (!explicitRequest)
                continue;
            // One product already installed in this run refuses the whole explicit request,
            // including the products collected before it.
            preventReinstall();
            return;
        }
        collected.push_back(sources);
        spaceCheck.push_back(sources.primary.record->downloadId);
    }
    if (!spaceFor(spaceCheck))
        return;
    for (const Sources& sources : collected) {
        {
            // Registered before any work starts, because the signal handlers ignore products
            // missing from m_running. emplace keeps an existing entry and its kind. The block ends
            // the lock before the calls below, which could lead back into code that takes this
            // mutex.
            std::lock_guard<std::mutex> lock(m_runningMutex);
            m_running.emplace(sources.primary.record->upid, FullProductDeployment);
        }
        // The update is downloaded first; its completion starts the medium in
        // downloadStateChanged(), and installationChanged() then adds the update. If the update is
        // already Complete, the medium is deployed straight away.
        if (sources.update.found() && notStartedFailedOrPaused(sources.update.record->state))
            m_scheduler.enqueue(sources.update.record->downloadId);
        else
            deployProduct(*sources.primary.record);
    }
}

void RealDeploymentOrchestrator::deployAllUpdates(const std::vector<zel::commons::UPID>& products, bool explicitRequest)
{
    std::vector<Record> collected;
    QList<zel::commons::DownloadID> spaceCheck;
    for (const auto& upid : products) {
        // A default version number asks for the update without tying it to a medium's version.
        // Products without a found update are skipped, not parked as in deployAll().
        const auto [status, update] = m_downloads.update(upid, zel::commons::VersionNumber());
        if (status != ProductDownloadsModel::UpdateFound || !update)
            continue;
        const Readiness readiness = deploymentReadiness(*update);
        if (readiness == Busy)
            continue;
        if (readiness == InstalledThisRun) {
            if (!explicitRequest)
                continue;
            preventReinstall();
            return;
        }
        collected.push_back(update);
        spaceCheck.push_back(update->downloadId);
    }
    if (!spaceFor(spaceCheck))
        return;
    for (const Record& update : collected) {
        {
            // As in deployAll(), the entry must exist before the download or the installation can
            // report back.
            std::lock_guard<std::mutex> lock(m_runningMutex);
            m_running.emplace(update->upid, UpdateDeployment);
        }
        deployProduct(*update);
    }
}

// Takes the next step the records call for: a download that still has to run goes to the
// scheduler, a finished one to the installer. If the installation record is Queued, Installing or
// Succeeded, nothing is started.
void RealDeploymentOrchestrator::deployProduct(const ProductDownload& download)
{
    if (notStartedFailedOrPaused(download.state)) {
        m_scheduler.enqueue(download.downloadId);
        return;
    }
    const ProductInstallation installation = m_installations.installation(download.upid);
    switch (installation.state) {
    case ProductInstallation::None:
        startInstallation(makeInstallableArtifact(download));
        break;
    case ProductInstallation::Failed:
        // The installer of the failed attempt may be gone: then it is downloaded again.
        if (!QFileInfo::exists(installerHostPath(installation.artifact.installerPath)))
            m_scheduler.enqueue(download.downloadId);
        else
            startInstallation(makeInstallableArtifact(download));
        break;
    default:
        qCDebug(logProductDownload).noquote() << "Don't know how to deploy" << upidText(download.upid);
        break;
    }
}

void RealDeploymentOrchestrator::startInstallation(const InstallableArtifact& artifact)
{
    qDebug().noquote() << "RealDeploymentOrchestrator: startInstallation" << upidText(artifact.upid);
    // Replaces the whole record, so the state, progress and message of an earlier attempt are
    // gone. This precedes the enqueue because the installer's signals update the record by product
    // only, and installationChanged() later reads the artifact from it.
    ProductInstallation fresh;
    fresh.artifact = artifact;
    {
        // The setter needs the lock passed in. The block limits it to this write, so the installer
        // is not called with the mutex held.
        std::unique_lock<std::mutex> lock(m_installations.mutex());
        m_installations.setInstallation(lock, artifact.upid, fresh);
    }
    m_installer.enqueue({artifact});
}

void RealDeploymentOrchestrator::notifyDeploymentSucceeded(int kind, const QString& name)
{
    // The kind of the deployment decides, not its last step: a full deployment that ended with an
    // update still reports an installation.
    if (kind == UpdateDeployment)
        tell(ErrorWarningViewModel::Information, tr("Update successful"), tr("%1 was successfully updated").arg(name));
    else
        tell(ErrorWarningViewModel::Information, tr("Install successful"), tr("%1 was successfully installed").arg(name));
}

std::optional<int> RealDeploymentOrchestrator::findDeployment(const zel::commons::UPID& upid) const
{
    std::lock_guard<std::mutex> lock(m_runningMutex);
    const auto found = m_running.find(upid);
    if (found == m_running.end())
        return std::nullopt;
    return found->second;
}

// Looks up and removes under one lock, so if two threads end the same deployment, only one gets
// the kind.
std::optional<int> RealDeploymentOrchestrator::takeDeployment(const zel::commons::UPID& upid)
{
    std::lock_guard<std::mutex> lock(m_runningMutex);
    const auto found = m_running.find(upid);
    if (found == m_running.end())
        return std::nullopt;
    const int kind = found->second;
    m_running.erase(found);
    return kind;
}

bool RealDeploymentOrchestrator::isDeploying(const zel::commons::UPID& upid) const
{
    return findDeployment(upid).has_value();
}

QList<zel::commons::DownloadID> RealDeploymentOrchestrator::downloadIdsOf(int kind, const zel::commons::UPID& upid) const
{
    QList<zel::commons::DownloadID> ids;
    if (kind == FullProductDeployment || kind == 3) {
        // The sources are worked out afresh at each call, so the ids follow the current records
        // rather than those at the start. A medium with an update and a fallback download gives
        // three ids, in that order.
        const Sources sources = deploymentSources(upid);
        for (const Lookup* lookup : {&sources.primary, &sources.update, &sources.fallback}) {
            if (lookup->found())
                ids.push_back(lookup->record->downloadId);
        }
    } else if (kind == UpdateDeployment) {
        const auto [status, update] = m_downloads.update(upid, zel::commons::VersionNumber());
        if (status == ProductDownloadsModel::UpdateFound && update)
            ids.push_back(update->downloadId);
    }
    return ids;
}

void RealDeploymentOrchestrator::pause(zel::commons::UPID upid)
{
    // Products without a running deployment are left alone. The entry is kept, so a download that
    // completes later still leads on to its installation.
    if (const auto kind = findDeployment(upid)) {
        for (const auto& id : downloadIdsOf(*kind, upid))
            m_scheduler.pause(id);
    }
}

void RealDeploymentOrchestrator::cancel(zel::commons::UPID upid)
{
    if (const auto kind = findDeployment(upid)) {
        for (const auto& id : downloadIdsOf(*kind, upid))
            m_scheduler.cancel(id);
    }
}

void RealDeploymentOrchestrator::downloadStateChanged(const ProductDownload& download)
{
    // Downloads that do not belong to a running deployment must not trigger an installation or a
    // message here.
    if (!isDeploying(download.upid))
        return;
    if (download.state == ProductDownload::Failed) {
        tell(ErrorWarningViewModel::Error, tr("Download failed"),
            tr("Downloading %1 failed: %2").arg(productDisplayName(download), download.failureText));
        takeDeployment(download.upid);
    } else if (download.state == ProductDownload::Complete) {
        if (!download.baseVersion.isNull()) {
            // An update that follows an install medium: the medium is installed first.
            const Record medium = m_downloads.mediaDownload(download.upid);
            if (medium->type != ProductDownload::UnknownType)
                startInstallation(makeInstallableArtifact(*medium));
        } else {
            // Without a base version the finished download is itself what gets installed.
            startInstallation(makeInstallableArtifact(download));
        }
    }
}

void RealDeploymentOrchestrator::installationChanged(
    const zel::commons::UPID& upid, const ProductInstallation& before, const ProductInstallation& after)
{
    // Progress changes can arrive through the same signal; without this test they would repeat the
    // handling of a state.
    if (after.state == before.state)
        return;
    const auto kind = findDeployment(upid);
    if (!kind)
        return;
    if (after.state == ProductInstallation::Succeeded) {
        if (after.artifact.type == ProductDownload::FullProduct || after.artifact.type == ProductDownload::PlayerEdition) {
            // The update is looked up for the version just installed. If 1.0 came from a medium
            // and an update for it is found, that update is started and the deployment stays open,
            // so success is reported only after the last step. startInstallation() locks the
            // installations mutex, so this slot must not run on a thread that already holds it.
            const auto [status, update] = m_downloads.update(upid, after.artifact.version);
            if (status == ProductDownloadsModel::UpdateFound && update) {
                startInstallation(makeInstallableArtifact(*update));
                return;
            }
        }
        notifyDeploymentSucceeded(*kind, engineDisplayName(upid));
        takeDeployment(upid);
    } else if (after.state == ProductInstallation::Failed) {
        tell(ErrorWarningViewModel::Error, tr("Install failed"),
            tr("Installing %1 failed: %2").arg(after.artifact.name, after.message));
        // A failed step ends the whole deployment, and no update is started after it.
        takeDeployment(upid);
    }
}

void RealDeploymentOrchestrator::retryParked()
{
    std::vector<std::vector<zel::commons::UPID>> parked;
    {
        std::lock_guard<std::mutex> lock(m_parkedMutex);
        // Swapping empties the table under the lock, while deployAll() runs outside it because it
        // may park the request again through the same mutex. Requests parked again wait for the
        // next signal instead of being retried in this loop.
        parked.swap(m_parked);
    }
    // Retried as not explicit, so products installed in the meantime are skipped without a
    // message.
    for (const auto& request : parked)
        deployAll(request, false);
}

} // namespace zel::cloud::client
