/*
 * Turns the results of scans, download checks and install media into records of the downloads
 * model. A successful installed-products scan opens the gate: until then startChecks() returns at
 * once, whatever else is known. The first two checks get the installed products with their
 * versions, the last two the owned products without, and each answer is handed to the model under
 * one download type. Signing in starts the owned-products check, and a change of the owned
 * products runs startChecks() again; any other authentication state clears what belongs to the
 * account. Installers on media bypass the checks and become finished downloads directly.
 */
#include "AvailableDownloadsConnector.h"

#include "IEasyPAL.h"
#include "InstalledProductsScan.h"
#include "LogInModel.h"
#include "OwnedProductsCheck.h"
#include "OwnedProductsModel.h"
#include "PALDownloadCheck.h"
#include "ProductDownloadsModel.h"
#include "RelevantProductsModel.h"
#include "IVolumeMonitor.h"
#include "RpcRequestHandler.h"
#include "CatalogueLoggingCategories.h"
#include "LogModel.h"

#include "oslayer/HostPath.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace zel::cloud::client {

namespace {

// The checks take one list type for installed and owned products alike, so each owned product is
// paired with a default version. Order and duplicates of the list are kept.
IEasyPAL::InstalledProducts withoutVersions(const OwnedProductList& owned)
{
    IEasyPAL::InstalledProducts products;
    for (const OwnedProduct& product : owned)
        products.emplace_back(product.upid, commons::VersionNumber());
    return products;
}

} // namespace

// The objects are kept by reference or pointer and not owned, so they must outlive the connector.
// Nothing is started here; work begins with the first signal.
AvailableDownloadsConnector::AvailableDownloadsConnector(VelmoApi&, IEasyPAL& easyPal, InstalledProductsScan& scan,
    ProductDownloadsModel& downloads, PALDownloadCheck& check1, PALDownloadCheck& check2, PALDownloadCheck& check3,
    PALDownloadCheck& check4, OwnedProductsCheck& ownedCheck, OwnedProductsModel& owned, IVolumeMonitor& volumes,
    LogModel& log, GlobalRefresh&, LogInModel& logIn, RpcRequestHandler& rpc, RelevantProductsModel& relevant)
    : m_easyPal(easyPal)
    , m_scan(scan)
    , m_downloads(downloads)
    , m_checks{&check1, &check2, &check3, &check4}
    , m_ownedCheck(ownedCheck)
    , m_owned(owned)
    , m_volumes(volumes)
    , m_log(log)
    , m_logIn(logIn)
    , m_rpc(rpc)
    , m_relevant(relevant)
{
    // The header only forward-declares the scan and cannot name its nested status type, so
    // onScanFinished() takes an int and this lambda converts.
    connect(&scan, &InstalledProductsScan::finished, this, [this](InstalledProductsScan::Status status) { onScanFinished(status); });
    connect(&owned, &OwnedProductsModel::ownedProductsChanged, this, &AvailableDownloadsConnector::startChecks);
    for (PALDownloadCheck* check : m_checks)
        connect(check, &PALDownloadCheck::downloadsFound, this, [this, check](const ProductDownloadList& found) {
            // A check whose user has gone since it started finds nothing for the next one.
            if (check->kind() != PALDownloadCheck::Updates && m_logIn.authenticationState() != LogInModel::authenticated)
                return;
            // Any kind other than Updates and FullProducts counts as players.
            const ProductDownload::eType type = check->kind() == PALDownloadCheck::Updates ? ProductDownload::Update
                : check->kind() == PALDownloadCheck::FullProducts                          ? ProductDownload::FullProduct
                                                                                           : ProductDownload::PlayerEdition;
            // An empty finding is passed on like any other, so the model learns that a check found
            // nothing.
            m_downloads.replaceDownloads(type, found);
            m_relevant.reset();
        });
    connect(&logIn, &LogInModel::authenticationStateChanged, this,
        [this](LogInModel::AuthenticationState state) { onAuthenticationChanged(state); });
    connect(&volumes, &IVolumeMonitor::mediaConnected, this, &AvailableDownloadsConnector::onMediaConnected);
    connect(&volumes, &IVolumeMonitor::mediaRemoved, this, &AvailableDownloadsConnector::onMediaRemoved);
}

void AvailableDownloadsConnector::onScanFinished(int status)
{
    // A scan that did not succeed changes nothing: after an earlier success m_scanned stays true,
    // and a change of the owned products can still start the checks.
    if (status != InstalledProductsScan::Success)
        return;
    // Must be set before startChecks() below, which does nothing without it. It is not reset
    // later.
    m_scanned = true;
    m_rpc.becomeReady();
    // The signal goes out once, at the first success. The flag is set before the signal, so a slot
    // that leads back here does not emit it again.
    if (!m_volumeMonitorStarted) {
        m_volumeMonitorStarted = true;
        emit startVolumeMonitor();
    }
    startChecks();
}

void AvailableDownloadsConnector::startChecks()
{
    // The owned products may become known before the first scan has ended; the end of the scan
    // then starts the checks.
    if (!m_scanned)
        return;
    IEasyPAL::InstalledProducts installed;
    for (const InstalledProduct& product : m_scan.installedProducts())
        installed.emplace_back(product.upid, product.version);
    // The first updates check runs here; the second belongs to the global refresh, with the same list.
    m_checks[0]->setProducts(installed);
    m_checks[1]->setProducts(installed);
    m_checks[0]->refresh();
    // The updates check above needs no user. The other two need a known list and a signed-in user;
    // without either they are neither given a list nor refreshed.
    if (!m_owned.isKnown() || m_logIn.authenticationState() != LogInModel::authenticated)
        return;
    const IEasyPAL::InstalledProducts owned = withoutVersions(m_owned.products());
    for (PALDownloadCheck* check : {m_checks[2], m_checks[3]}) {
        check->setProducts(owned);
        check->refresh();
    }
}

void AvailableDownloadsConnector::onAuthenticationChanged(int state)
{
    // Only this one state counts as signed in. Every other state, a passing one included, takes
    // the path below.
    if (state == LogInModel::authenticated) {
        m_ownedCheck.start();
        return;
    }
    m_volumes.forgetMedia();
    // The next user must not see this one's products, nor get answers asked for them.
    m_ownedCheck.reset();
    for (PALDownloadCheck* check : {m_checks[2], m_checks[3]})
        check->reset();
    m_owned.clear();
    // Update records stay: they come from the installed products, not from the account.
    m_downloads.replaceDownloads(ProductDownload::FullProduct, {});
    m_downloads.replaceDownloads(ProductDownload::PlayerEdition, {});
    m_relevant.reset();
}

// Checks the text of the path first and then the file it names on the host. The result is built
// from the volume as given and the cleaned parts, not from the resolved host path: volume "E:"
// with path "setup\app.exe" gives "E:/setup/app.exe".
QString AvailableDownloadsConnector::mediumArtifactPath(const QString& volume, const std::wstring& path)
{
    const QString relative = QString::fromStdWString(path);
    // The colon rules out drive letters, also in a form such as "C:app.exe" that does not begin
    // with a slash.
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.startsWith(QLatin1Char('\\'))
        || relative.contains(QLatin1Char(':')))
        return {};
    // Either slash separates, and empty parts are dropped, so "a//b" becomes "a/b". Only a whole
    // part ".." is refused; a name such as "a..b" passes.
    const QStringList parts = relative.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")))
        return {};
    const auto root = zel::os::toHostPath(volume.toStdString());
    if (!root)
        return {};
    const QString hostRoot = QFileInfo(QString::fromStdString(*root)).canonicalFilePath();
    const QString resolved = QFileInfo(hostRoot + QLatin1Char('/') + parts.join(QLatin1Char('/'))).canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist, so a missing installer is
    // refused too. The slash after the root matters: without it the root "/mnt/a" would also
    // accept "/mnt/ab/app.exe".
    if (hostRoot.isEmpty() || resolved.isEmpty() || !resolved.startsWith(hostRoot + QLatin1Char('/')))
        return {};
    QString windows = volume;
    if (!windows.endsWith(QLatin1Char('/')))
        windows += QLatin1Char('/');
    return windows + parts.join(QLatin1Char('/'));
}

// When the engine reports an error the name is empty, and the callers go on with the empty name.
QString AvailableDownloadsConnector::displayName(const commons::UPID& upid) const
{
    std::string name;
    return m_easyPal.getDisplayName(upid, name) == ZEL::PA::ERROR_NO_ERROR ? QString::fromStdString(name) : QString();
}

void AvailableDownloadsConnector::onMediaConnected(const MediaDescriptorInfo& medium)
{
    qCDebug(logVolumeMonitor).noquote() << "Install medium connected:" << medium.volume;
    const QString mediaName = displayName(medium.bundleUpid);
    for (const MediaDescriptorInfo::LocalArtifact& artifact : medium.localArtifacts) {
        const QString installer = mediumArtifactPath(medium.volume, artifact.filePath);
        if (installer.isEmpty()) {
            qCWarning(logVolumeMonitor).noquote() << "The install medium" << medium.volume
                                                  << "names an installer outside its volume; it is left out:"
                                                  << QString::fromStdWString(artifact.filePath);
            // One refused path costs only its own record; the other installers of the medium are
            // still taken.
            continue;
        }
        ProductDownload record;
        // The identifier is new each time, even when the same medium is connected again.
        record.downloadId = commons::DownloadID::next();
        record.upid = artifact.upid;
        record.type = ProductDownload::FullProduct;
        // The installer already lies on the medium, so the record starts as complete and has no
        // bytes left to fetch.
        record.state = ProductDownload::Complete;
        record.displayName = displayName(artifact.upid);
        record.version = artifact.version;
        record.baseVersion = medium.bundleVersion;
        record.installerPath = installer;
        record.isFromMedia = true;
        // onMediaRemoved() removes records by this volume text, so it must be stored just as the
        // medium reports it.
        record.mediaVolume = medium.volume;
        record.mediaName = mediaName;
        m_downloads.setDownload(record);
    }
    m_relevant.reset();
}

void AvailableDownloadsConnector::onMediaRemoved(const MediaDescriptorInfo& medium)
{
    const QString name = displayName(medium.bundleUpid);
    LogMessage message;
    message.severity = ErrorWarningViewModel::Warning;
    message.title = tr("%1 hard drive removed").arg(name);
    message.description = tr("Your %1 hard drive was removed. You can reinsert your hard drive at any time to continue "
                             "installing products. ")
                              .arg(name);
    m_log.log(message);
    m_downloads.removeMedia(medium.volume);
    m_relevant.reset();
}

} // namespace zel::cloud::client
