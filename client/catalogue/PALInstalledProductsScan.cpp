/*
 * Drives the engine through a scan step by step, with the phase as the state machine. A full scan
 * loads the product information and then scans all products; a single scan goes straight to its
 * one product. Each step ends with an engine event, which onOperationEvent() queues to this
 * object's thread, where onFinished() starts the next step or reads the results into the list.
 * finish() closes every scan, good or bad, and begins what was requested meanwhile. The lock
 * guards only the product list; the other state is left to the object's own thread.
 */
#include "PALInstalledProductsScan.h"

#include "IEasyPAL.h"
#include "PAL.h"
#include "CatalogueLoggingCategories.h"

#include "oslayer/HostPath.h"

#include <QFileInfo>

#include <QDebug>
#include <QMetaObject>

#include <algorithm>

namespace zel::cloud::client {

using zel::commons::UPID;

namespace {

constexpr std::int32_t kWholeProduct = 4096;
constexpr std::int32_t kApplication = 1;
constexpr std::int32_t kVst = 2;
constexpr std::int32_t kVst64 = 4;

qint32 folderState(const QString& folder)
{
    if (folder.isEmpty())
        return InstalledProduct::Valid;
    const auto host = zel::os::toHostPath(folder.toStdString());
    return host && QFileInfo(QString::fromStdString(*host)).isDir() ? InstalledProduct::Valid : InstalledProduct::Broken;
}

} // namespace

PALInstalledProductsScan::PALInstalledProductsScan(PAL& pal, IEasyPAL& easyPal)
    : m_pal(pal)
    , m_easyPal(easyPal) {}

PALInstalledProductsScan::~PALInstalledProductsScan()
{
    // Before anything of this object goes: the notification thread must not call into it again.
    m_pal.unregisterOperationListener(this);
}

InstalledProductsList PALInstalledProductsScan::installedProducts() const
{
    QReadLocker lock(&m_lock);
    return m_products;
}

void PALInstalledProductsScan::refresh()
{
    qCDebug(logInstalledProducts) << "Refreshing installed products";
    if (isRefreshing()) {
        qCDebug(logInstalledProducts) << "Refreshing installed products delayed, because it's already refreshing right now";
        // A flag, not a counter: any number of requests during a scan lead to one more full scan.
        m_refreshPending = true;
        return;
    }
    emit refreshingChanged(true);
    startFull();
}

void PALInstalledProductsScan::scanProduct(const UPID& upid)
{
    qCDebug(logInstalledProducts).noquote() << "Scanning installed product" << QString::fromStdString(upid.toString());
    if (isRefreshing()) {
        qCDebug(logInstalledProducts) << "Scanning installed product delayed, because it's already refreshing right now";
        if (!m_pendingProducts.contains(upid))
            m_pendingProducts.append(upid);
        return;
    }
    emit refreshingChanged(true);
    startOne(upid);
}

void PALInstalledProductsScan::knownProductsChanged()
{
    if (!m_knownProducts)
        return;
    const std::vector<UPID> known = m_knownProducts();
    // Compares with what was asked about, not with what was found, so a known product that is not
    // installed does not cause a new scan at each change.
    if (std::any_of(known.begin(), known.end(), [this](const UPID& upid) { return m_asked.count(upid) == 0; }))
        refresh();
}

void PALInstalledProductsScan::startFull()
{
    m_phase = LoadingInfos;
    // A full scan covers every product a single scan was waiting for.
    m_pendingProducts.clear();
    if (const ZEL::PA::eError result = m_pal.startLoadProductInfos(this); result != ZEL::PA::ERROR_NO_ERROR) {
        qCWarning(logInstalledProducts).noquote() << "Loading the product information failed:" << QString::fromStdString(errorName(result));
        finish(Failure);
    }
}

void PALInstalledProductsScan::startOne(const UPID& upid)
{
    m_phase = ScanningOne;
    m_scanning = upid;
    if (const ZEL::PA::eError result = m_pal.startProductScan(this, upid, ZEL::PA::AfterScanNothing);
        result != ZEL::PA::ERROR_NO_ERROR) {
        qCWarning(logInstalledProducts).noquote() << "Scanning the product failed:" << QString::fromStdString(errorName(result));
        finish(Failure);
    }
}

void PALInstalledProductsScan::onOperationEvent(
    const ZEL::PA::tOperationStatus& status, ZEL::PA::eError error, const ZEL::PA::OperationData&)
{
    if (status.message != ZEL::PA::MessageFinished)
        return;
    const std::uint32_t type = status.operationType;
    // Only two plain values are copied into the queued call, and the phase is not touched on the
    // notification thread. The call is tied to this object, so one still queued is dropped when
    // the object is destroyed.
    QMetaObject::invokeMethod(
        this, [this, type, error] { onFinished(type, error); }, Qt::QueuedConnection);
}

void PALInstalledProductsScan::onFinished(std::uint32_t operationType, ZEL::PA::eError error)
{
    if (m_phase == LoadingInfos && operationType == ZEL::PA::OperationLoadProductInfos) {
        // An error in loading is only logged; the product scan is still started.
        if (error != ZEL::PA::ERROR_NO_ERROR)
            qCWarning(logInstalledProducts).noquote() << "Loading the product information ended with" << QString::fromStdString(errorName(error));
        m_phase = ScanningAll;
        if (const ZEL::PA::eError result = m_pal.startProductScan(this, ZEL::PA::SNPID(), ZEL::PA::AfterScanResourceScan);
            result != ZEL::PA::ERROR_NO_ERROR) {
            qCWarning(logInstalledProducts).noquote() << "Scanning the products failed:" << QString::fromStdString(errorName(result));
            finish(Failure);
        }
        return;
    }
    // The event tells only which kind of operation ended, so the phase decides whether it belongs
    // to a running scan; anything else is ignored.
    if (operationType != ZEL::PA::OperationProductScan || (m_phase != ScanningAll && m_phase != ScanningOne))
        return;
    // A failed scan leaves the previous list and the asked-about set as they were.
    if (error != ZEL::PA::ERROR_NO_ERROR) {
        qCWarning(logInstalledProducts).noquote() << "Scanning the products ended with" << QString::fromStdString(errorName(error));
        finish(Failure);
        return;
    }
    if (m_phase == ScanningAll) {
        std::vector<UPID> known;
        m_easyPal.getRelevantProducts(known);
        if (m_knownProducts) {
            const std::vector<UPID> more = m_knownProducts();
            known.insert(known.end(), more.begin(), more.end());
        }
        m_asked = std::set<UPID>(known.begin(), known.end());
        InstalledProductsList found;
        for (const UPID& upid : known) {
            InstalledProduct entry;
            // Both sources may name the same product: A and B from the engine with B and C from
            // the callback give B twice, and only the first is kept.
            const bool seen = std::any_of(found.begin(), found.end(), [&](const InstalledProduct& p) { return p.upid == upid; });
            if (!seen && readProduct(upid, entry))
                found.append(entry);
        }
        // Taken only now, after the engine queries, so readers wait just for the assignment.
        QWriteLocker lock(&m_lock);
        m_products = found;
    } else {
        InstalledProduct entry;
        const bool installed = readProduct(m_scanning, entry);
        QWriteLocker lock(&m_lock);
        const auto at = std::find_if(m_products.begin(), m_products.end(), [&](const InstalledProduct& p) { return p.upid == m_scanning; });
        // A listed product still installed has its entry replaced, a listed one now gone is
        // removed, a new one is appended, and one neither listed nor installed changes nothing.
        if (at != m_products.end() && installed)
            *at = entry;
        else if (at != m_products.end())
            m_products.erase(at);
        else if (installed)
            m_products.append(entry);
    }
    // The locks above ended with their blocks, so a slot of finished() can call
    // installedProducts() without deadlock.
    finish(Success);
}

void PALInstalledProductsScan::finish(Status status)
{
    m_phase = Idle;
    emit finished(status);
    // A waiting full scan goes before waiting single ones, and startFull() empties their queue.
    // For example, two calls of refresh() and one scanProduct(A) during a scan lead to one full
    // scan and nothing more. refreshingChanged(false) is held back until nothing waits, so chained
    // scans look like one run to listeners.
    if (m_refreshPending) {
        m_refreshPending = false;
        startFull();
    } else if (!m_pendingProducts.isEmpty()) {
        startOne(m_pendingProducts.takeFirst());
    } else {
        emit refreshingChanged(false);
    }
}

bool PALInstalledProductsScan::readProduct(const UPID& upid, InstalledProduct& entry)
{
    commons::VersionNumber version;
    // An error and a null version both count as not installed, and entry is left untouched.
    if (m_easyPal.getInstalledVersion(upid, kWholeProduct, version) != ZEL::PA::ERROR_NO_ERROR || version.isNull())
        return false;
    entry = InstalledProduct();
    entry.upid = upid;
    entry.version = version;
    std::string text;
    if (m_easyPal.getDisplayName(upid, text) == ZEL::PA::ERROR_NO_ERROR)
        entry.name = QString::fromStdString(text);
    // A failed query gives an empty path, which folderState() calls valid: a product without a VST
    // folder is not broken, but one whose recorded folder was deleted is.
    const auto folder = [&](std::int32_t target) {
        std::string value;
        return m_easyPal.getInstallDir(upid, target, value) == ZEL::PA::ERROR_NO_ERROR ? QString::fromStdString(value) : QString();
    };
    text.clear();
    if (m_easyPal.getContentDir(upid, text) == ZEL::PA::ERROR_NO_ERROR)
        entry.contentDir = QString::fromStdString(text);
    entry.installDir = folder(kApplication);
    entry.installDirVst = folder(kVst);
    entry.installDirVst64 = folder(kVst64);
    // The content folder is judged by its presence. The engine's location check judges a library's
    // file and refuses every folder, so asking it about the folder listed every product with
    // content as broken, and no relocation could mend that.
    entry.contentDirState = folderState(entry.contentDir);
    entry.installDirState = folderState(entry.installDir);
    entry.installDirVstState = folderState(entry.installDirVst);
    entry.installDirVst64State = folderState(entry.installDirVst64);
    return true;
}

} // namespace zel::cloud::client
