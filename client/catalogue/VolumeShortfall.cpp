/*
 * Reads a folder's volume through QStorageInfo and compares its free space with a needed amount.
 */
#include "VolumeShortfall.h"

#include <QStorageInfo>

#include <algorithm>

namespace zel::cloud::client {

StorageVolume storageVolumeOf(const QString& folder)
{
    const QStorageInfo info(folder);
    StorageVolume volume;
    volume.displayName = info.displayName();
    volume.identity = QString::fromLocal8Bit(info.device()) + QLatin1Char('|') + info.rootPath();
    volume.bytesAvailable = info.bytesAvailable();
    volume.valid = info.isValid();
    return volume;
}

void appendShortfall(QList<VolumeShortfall>& shortfalls, const StorageVolume& volume, qint64 needed)
{
    // An invalid volume reports -1: with 100 needed, the entry says 100 needed and 0 available.
    // Exactly enough room adds no entry.
    const qint64 available = std::max<qint64>(volume.bytesAvailable, 0);
    if (available < needed)
        shortfalls.append({volume.displayName, needed, available});
}

} // namespace zel::cloud::client
