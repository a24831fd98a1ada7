/*
 * Decides whether a set of downloads fits on the disks and, if not, words the reason. For each
 * download it adds the remaining bytes to the download folder's volume and the installation bytes
 * to the installation folder's volume, then adds what is already pending. Only when all needs are
 * summed per volume are shortfalls worked out, because several needs that fit singly may not fit
 * together. Files too big for FAT32 are gathered separately and joined into the same message.
 */
#include "RealDiskSpaceChecker.h"

#include "DataSize.h"
#include "ProductDownloadsModel.h"
#include "SelfUpdateSpace.h"
#include "StorageInformation.h"
#include "VolumeShortfall.h"
#include "Configuration.h"
#include "BaseLoggingCategories.h"

#include <QDir>
#include <QStringList>

#include <limits>

namespace zel::cloud::client {

namespace {

constexpr quint64 kFat32FileLimit = quint64(4) * 1024 * 1024 * 1024;

struct Need {
    StorageInformation::Volume volume;
    quint64 bytes = 0;
};

// Caps at the largest signed value, since a plain conversion of a larger sum could turn negative
// and look like no need at all.
qint64 asNeeded(quint64 bytes)
{
    return bytes > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(bytes);
}

} // namespace

RealDiskSpaceChecker::RealDiskSpaceChecker(StorageInformation& storage, IEasyPAL& easyPal,
    ProductDownloadsModel& downloads, Configuration& configuration, FolderTest folderExists, SizesQuery requiredSizes,
    LocationCheck locationCheck, Fat32Test isFat32)
    : m_storage(storage)
    , m_easyPal(easyPal)
    , m_downloads(downloads)
    , m_configuration(configuration)
    , m_folderExists(std::move(folderExists))
    , m_requiredSizes(std::move(requiredSizes))
    , m_locationCheck(std::move(locationCheck))
    , m_isFat32(std::move(isFat32))
{
}

// Climbs to the nearest folder that exists, because a target may be created only later: for
// /data/a/b with only /data present it gives /data. Empty and relative paths give an empty result.
QString RealDiskSpaceChecker::existingFolder(const QString& hostFolder) const
{
    if (hostFolder.isEmpty() || QDir::isRelativePath(hostFolder))
        return {};
    QString folder = QDir::cleanPath(hostFolder);
    while (!m_folderExists(folder)) {
        const QString parent = QDir::cleanPath(folder + QStringLiteral("/.."));
        // A root is its own parent; without this stop a missing root would loop forever.
        if (parent == folder)
            return {};
        folder = parent;
    }
    return folder;
}

std::pair<bool, QString> RealDiskSpaceChecker::check(const QList<commons::DownloadID>& ids) const
{
    // Where the scheduler puts the downloads: the chosen folder while it can be used, else the engine's.
    const QUrl location = m_configuration.downloadLocation();
    const QString downloadFolder = existingFolder(
        m_locationCheck(location) ? location.toLocalFile() : DiskSpaceCalculator::downloadFolder(m_easyPal));
    const QString applicationFolder = m_configuration.appLocation().toLocalFile();

    QList<Need> needs; // in the order their volumes come up
    // Books bytes on the volume that holds the folder. Zero bytes or a folder without an existing
    // ancestor add nothing.
    const auto add = [&](const QString& hostFolder, quint64 bytes) {
        const QString folder = existingFolder(hostFolder);
        if (bytes == 0 || folder.isEmpty())
            return;
        const StorageInformation::Volume volume = m_storage.volume(folder);
        if (!volume.valid) {
            qCWarning(logProductDownload) << "no volume information for" << folder;
            return;
        }
        // Different folders on one volume share an entry: 3 GB to download and 5 GB to install
        // become one need of 8 GB, which 6 GB free does not meet.
        for (Need& need : needs) {
            if (need.volume.isSameVolume(volume)) {
                need.bytes += bytes;
                return;
            }
        }
        needs.append({volume, bytes});
    };

    QStringList tooLarge;
    for (const commons::DownloadID& id : ids) {
        const ProductDownloadsModel::Record download = m_downloads.download(id);
        if (download->type == ProductDownload::UnknownType)
            continue;
        if (const quint64 remaining = DiskSpaceCalculator::remainingBytes(*download); remaining > 0 && !downloadFolder.isEmpty()) {
            // The whole installer size counts here, not the remaining bytes, since the finished
            // file must fit. FAT32 holds at most one byte less than 4 GiB, so a file of exactly 4
            // GiB is refused too.
            if (download->installerSize >= kFat32FileLimit && m_isFat32(QUrl::fromLocalFile(downloadFolder))) {
                tooLarge << tr("%1 cannot be downloaded to volume %2: its file system (FAT32) cannot hold a file of %3.")
                                .arg(download->displayName, m_storage.volume(downloadFolder).displayName,
                                    formatDataSize(asNeeded(download->installerSize)));
            }
            // Also added for a file refused above, so the user hears of both obstacles at once.
            add(downloadFolder, remaining);
        }
        const QString installation = DiskSpaceCalculator::installationFolder(m_easyPal, download->upid, download->type);
        // Products without an installation folder of their own are counted against the application
        // folder.
        add(installation.isEmpty() ? applicationFolder : installation,
            DiskSpaceCalculator::installationBytes(download->installerSize));
    }
    // What is already on its way needs its room too.
    const DiskSpaceCalculator::RequiredSizes pending = m_requiredSizes(true);
    // An empty key stands for the application folder here as well.
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        add(it.key().isEmpty() ? applicationFolder : it.key(), it.value());

    QList<VolumeShortfall> shortfalls;
    for (const Need& need : needs)
        appendShortfall(shortfalls, need.volume, asNeeded(need.bytes));
    if (tooLarge.isEmpty() && shortfalls.isEmpty())
        return {true, QString()};
    // The shortage text follows the file-size texts, and all are joined by spaces into one
    // message.
    if (!shortfalls.isEmpty())
        tooLarge << insufficientSpaceMessage(shortfalls);
    return {false, tooLarge.join(QLatin1Char(' '))};
}

} // namespace zel::cloud::client
