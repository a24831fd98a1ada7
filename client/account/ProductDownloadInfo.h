#pragma once

#include "commons/UPID.h"
#include "commons/VersionNumber.h"

#include <QMetaType>
#include <QVector>

#include <cstdint>
#include <string>

namespace zel::cloud::sdk {
class ProductDownloadMetadata;
}

namespace zel::cloud::client {

// One downloadable installer of a product: one artifact of the service's download metadata and
// the file of it that is to be fetched. The numbered fields use the client's own numbering, not
// the service's wire numbers (see the mapping functions below).
struct ProductDownloadInfo {
    commons::UPID upid;
    // 1 new product, 2 update, 3 player, 0 anything else.
    std::int32_t type = 0;
    std::string title;
    commons::VersionNumber version;
    commons::VersionNumber minimumOsVersion;
    commons::VersionNumber maximumOsVersion;
    // 1 PC, 2 Mac, 3 all, 0 anything else.
    std::int32_t platform = 0;
    commons::UPID updateId;
    std::string targetFile;
    // 1 download folder, 2 install folder, 3 common files, 4 the product's common files, 0 other.
    std::int32_t targetDirectory = 0;
    std::uint64_t fileSize = 0;
    // 1 installer, 2 ZIP, 3 ISO, 0 anything else.
    std::int32_t fileType = 0;
    // The metalink address of the file.
    std::string url;
};

// The service's wire numbers to the client's; a number not in a table gives 0.
std::int32_t productDownloadType(std::int32_t artifactType);
std::int32_t productDownloadPlatform(std::int32_t artifactPlatform);
std::int32_t productDownloadTargetDirectory(std::int32_t fileTargetDirectory);
std::int32_t productDownloadFileType(std::int32_t fileType);

// The record of the artifact's first installer file; throws std::logic_error when it has none.
ProductDownloadInfo makeProductDownloadInfo(const commons::UPID& upid, const sdk::ProductDownloadMetadata& metadata);

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::ProductDownloadInfo)
Q_DECLARE_METATYPE(QVector<zel::cloud::client::ProductDownloadInfo>)
