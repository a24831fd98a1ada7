/*
 * Looks up a folder's volume by turning the cleaned host path back into a platform path. Each
 * early return hands back the default volume, with valid false and zero bytes.
 */
#include "RealStorageInformation.h"

#include <oslayer/HostPath.h>
#include <oslayer/Volumes.h>

#include <QDir>

#include <limits>

namespace zel::cloud::client {

StorageInformation::Volume RealStorageInformation::volumeOf(const QString& hostFolder)
{
    Volume volume;
    if (hostFolder.isEmpty() || QDir::isRelativePath(hostFolder))
        return volume;
    const auto found = zel::os::volumeOfPath(zel::os::fromHostPath(QDir::cleanPath(hostFolder).toStdString()));
    if (!found)
        return volume;
    volume.device = QString::fromStdString(found->device);
    volume.rootPath = QString::fromStdString(found->volumePathName);
    volume.displayName = found->label.empty() ? volume.rootPath : QString::fromStdString(found->label);
    // The system's count is unsigned; a value such as 2^63 would turn negative in the cast, so it
    // is capped at 2^63 - 1.
    volume.bytesAvailable = found->freeBytesAvailable > quint64(std::numeric_limits<qint64>::max())
        ? std::numeric_limits<qint64>::max()
        : qint64(found->freeBytesAvailable);
    volume.fileSystemType = QString::fromStdString(found->fileSystemName);
    volume.valid = true;
    return volume;
}

} // namespace zel::cloud::client
