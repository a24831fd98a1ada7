/*
 * Answers every check with true and an empty message, whatever the identifiers; the constructor
 * ignores all its arguments.
 */
#pragma once

#include "DiskSpaceChecker.h"

namespace zel::cloud::client {

// Never warns.
class DoNothingDiskSpaceChecker : public DiskSpaceChecker {
public:
    DoNothingDiskSpaceChecker(StorageInformation&, IEasyPAL&, ProductDownloadsModel&, Configuration&, FolderTest, SizesQuery, LocationCheck, Fat32Test) {}
    std::pair<bool, QString> check(const QList<commons::DownloadID>&) const override { return {true, QString()}; }
};

} // namespace zel::cloud::client
