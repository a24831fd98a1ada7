#pragma once

#include "DiskSpaceChecker.h"

namespace zel::cloud::client {

// The check before a request starts: per volume, the bytes its downloads still lack (on the
// download folder's volume), one and a half installers for each installation (on its installation
// folder's volume) and what is already queued, against the free space; and no file of 4 GiB or
// more for a FAT32 download folder, which cannot hold one.
class RealDiskSpaceChecker : public DiskSpaceChecker {
    Q_OBJECT
public:
    RealDiskSpaceChecker(StorageInformation& storage, IEasyPAL& easyPal, ProductDownloadsModel& downloads,
        Configuration& configuration, FolderTest folderExists, SizesQuery requiredSizes, LocationCheck locationCheck,
        Fat32Test isFat32);

    std::pair<bool, QString> check(const QList<commons::DownloadID>& ids) const override;

private:
    // The folder itself, or its nearest parent that exists (a folder not made yet will be on its volume).
    QString existingFolder(const QString& hostFolder) const;

    StorageInformation& m_storage;
    IEasyPAL& m_easyPal;
    ProductDownloadsModel& m_downloads;
    Configuration& m_configuration;
    FolderTest m_folderExists;
    SizesQuery m_requiredSizes;
    LocationCheck m_locationCheck;
    Fat32Test m_isFat32;
};

} // namespace zel::cloud::client
