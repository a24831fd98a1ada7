/*
 * Translates one artifact of the service's download metadata into the client's own record.
 * makeProductDownloadInfo() chooses the file first and then fills the record, passing the wire
 * numbers through the mapping functions. These give 0 for a number they do not know, so a new
 * value at the service leads to a record marked as other, not to a failure.
 */
#include "ProductDownloadInfo.h"

#include "sdk/ProductDownloadMetadata.h"

#include <algorithm>
#include <stdexcept>

namespace zel::cloud::client {

namespace {

// Compared with the file's type before any mapping; productDownloadFileType() turns this 2 into
// the client's 1.
constexpr std::int32_t kInstallerFile = 2;

} // namespace

std::int32_t productDownloadType(std::int32_t artifactType)
{
    switch (artifactType) {
    case 3: return 1; // new product
    case 1: return 2; // update
    case 7: return 3; // player
    default: return 0;
    }
}

std::int32_t productDownloadPlatform(std::int32_t artifactPlatform)
{
    return artifactPlatform >= 1 && artifactPlatform <= 3 ? artifactPlatform : 0;
}

std::int32_t productDownloadTargetDirectory(std::int32_t fileTargetDirectory)
{
    // The shift by one keeps 0 free for unknown numbers: 0 gives 1 and 3 gives 4, while -1 and 4
    // give 0.
    return fileTargetDirectory >= 0 && fileTargetDirectory <= 3 ? fileTargetDirectory + 1 : 0;
}

std::int32_t productDownloadFileType(std::int32_t fileType)
{
    switch (fileType) {
    case 2: return 1; // installer
    case 3: return 2; // ZIP
    case 4: return 3; // ISO
    default: return 0;
    }
}

ProductDownloadInfo makeProductDownloadInfo(const commons::UPID& upid, const sdk::ProductDownloadMetadata& metadata)
{
    // The first match wins: of files with the types 3, 2 and 2 the second is taken.
    const auto file = std::find_if(metadata.files.begin(), metadata.files.end(),
        [](const sdk::ProductDownloadMetadata::File& f) { return f.type == kInstallerFile; });
    if (file == metadata.files.end())
        throw std::logic_error("There are no usable files in the latest download for the given platform.");
    ProductDownloadInfo info;
    info.upid = upid;
    info.type = productDownloadType(metadata.type);
    info.title = metadata.title;
    info.version = metadata.version;
    info.minimumOsVersion = commons::VersionNumber::fromString(metadata.osMin);
    info.maximumOsVersion = commons::VersionNumber::fromString(metadata.osMax);
    info.platform = productDownloadPlatform(metadata.platform);
    info.updateId = metadata.updateId;
    info.targetFile = file->targetFile;
    info.targetDirectory = productDownloadTargetDirectory(file->targetDir);
    info.fileSize = file->fileSize;
    info.fileType = productDownloadFileType(file->type);
    info.url = file->url;
    return info;
}

} // namespace zel::cloud::client
