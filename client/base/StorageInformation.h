#pragma once

#include <QString>
#include <QtGlobal>

namespace zel::cloud::client {

// What the space rules know of the volume that holds a folder.
class StorageInformation {
public:
    struct Volume {
        QString device;
        QString rootPath; // the platform's root of the volume ("C:\", or a folder a volume is mounted on)
        QString displayName;
        qint64 bytesAvailable = 0; // to this user; never negative
        QString fileSystemType; // "NTFS", "FAT32", "exFAT", "UDF"
        bool valid = false;

        // Two folders lie on one volume when device and root path are equal.
        bool isSameVolume(const Volume& other) const { return device == other.device && rootPath == other.rootPath; }
    };

    virtual ~StorageInformation() = default;
    // The volume of an existing host folder; not valid when there is none or it cannot be read.
    virtual Volume volume(const QString& hostFolder) const = 0;
};

} // namespace zel::cloud::client
