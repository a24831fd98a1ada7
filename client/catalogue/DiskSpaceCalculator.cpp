/*
 * Adds up, by host folder, the room that queued work will take. requiredSizes() goes through the
 * downloads once for the bytes still to come and gathers their products, then looks up one
 * installation for each product; the static helpers do the sums and ask the engine for folders.
 */
#include "DiskSpaceCalculator.h"

#include "IEasyPAL.h"
#include "ProductDownloadsModel.h"
#include "ProductInstallationsModel.h"

#include <oslayer/HostPath.h>

#include <set>

namespace zel::cloud::client {

namespace {

QString hostFolder(const std::string& platformFolder)
{
    if (platformFolder.empty())
        return {};
    // A path that cannot be converted counts as no folder.
    return QString::fromStdString(zel::os::toHostPath(platformFolder).value_or(std::string()));
}

} // namespace

DiskSpaceCalculator::DiskSpaceCalculator(
    IEasyPAL& easyPal, ProductDownloadsModel& downloads, ProductInstallationsModel& installations)
    : m_easyPal(easyPal)
    , m_downloads(downloads)
    , m_installations(installations)
{
}

quint64 DiskSpaceCalculator::remainingBytes(const ProductDownload& download)
{
    if (download.isFromMedia || download.state == ProductDownload::Complete)
        return 0;
    // The total of the transfer wins once it is known; until then the installer's size is used.
    const quint64 total = download.bytesTotal > 0 ? download.bytesTotal : download.installerSize;
    // The values are unsigned: with 120 bytes done of 100 a plain subtraction would wrap to a huge
    // number.
    return total > download.bytesDone ? total - download.bytesDone : 0;
}

quint64 DiskSpaceCalculator::installationBytes(quint64 installerSize)
{
    // Halving before multiplying keeps large sizes from overflowing. The second term restores what
    // the halving drops, rounded down: 7 gives 9 + 1 = 10.
    return installerSize / 2 * 3 + installerSize % 2 * 3 / 2;
}

QString DiskSpaceCalculator::installationFolder(IEasyPAL& easyPal, const commons::UPID& upid, int type)
{
    if (type != ProductDownload::Update)
        return {};
    std::string folder;
    if (easyPal.getInstallDir(upid, 1, folder) != ZEL::PA::ERROR_NO_ERROR)
        return {};
    return hostFolder(folder);
}

QString DiskSpaceCalculator::downloadFolder(IEasyPAL& easyPal)
{
    std::string folder;
    if (easyPal.getDownloadDir(folder) != ZEL::PA::ERROR_NO_ERROR)
        return {};
    return hostFolder(folder);
}

DiskSpaceCalculator::RequiredSizes DiskSpaceCalculator::requiredSizes(bool withRunningDownload)
{
    RequiredSizes sizes;
    const QString downloads = downloadFolder(m_easyPal);
    std::set<commons::UPID> products;
    for (const ProductDownload& download : m_downloads.downloads()) {
        const bool waiting = download.state == ProductDownload::Queued;
        const bool running = download.state == ProductDownload::Active || download.state == ProductDownload::Problem;
        if (!downloads.isEmpty() && (waiting || (withRunningDownload && running))) {
            if (const quint64 bytes = remainingBytes(download))
                sizes[downloads] += bytes;
        }
        // Downloads in any state count here, as a complete one may still have its installation
        // queued.
        products.insert(download.upid);
    }
    // One installation record per product, whichever of its downloads it came from.
    for (const commons::UPID& upid : products) {
        const ProductInstallation installation = m_installations.installation(upid);
        if (installation.state != ProductInstallation::Queued || installation.artifact.size == 0)
            continue;
        // Installations without a folder of their own share the empty key and add up there.
        sizes[installationFolder(m_easyPal, upid, installation.artifact.type)] += installationBytes(installation.artifact.size);
    }
    return sizes;
}

} // namespace zel::cloud::client
