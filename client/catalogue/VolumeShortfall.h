#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace zel::cloud::client {

// What the space rules need to know of the volume that holds a folder.
struct StorageVolume {
    QString displayName;
    // Device and root path: two folders lie on one volume when these are equal.
    QString identity;
    qint64 bytesAvailable = 0;
    bool valid = false;
};

// The volume of a folder as the system reports it.
StorageVolume storageVolumeOf(const QString& folder);

// One volume with less room than needed.
struct VolumeShortfall {
    QString displayName;
    qint64 needed = 0;
    qint64 available = 0;
};

// Appends the volume to the list when it has less room than needed (a negative count is 0).
void appendShortfall(QList<VolumeShortfall>& shortfalls, const StorageVolume& volume, qint64 needed);

} // namespace zel::cloud::client
