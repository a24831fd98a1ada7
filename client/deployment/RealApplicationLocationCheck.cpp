#include "RealApplicationLocationCheck.h"

#include "oslayer/HostPath.h"
#include "oslayer/Volumes.h"

#include <QDir>

namespace zel::cloud::client {

RealApplicationLocationCheck::RealApplicationLocationCheck(const QString& programFilePath)
{
    // The program's path as the platform names it: a host path is mapped to its drive first.
    const QString path = QDir::isAbsolutePath(programFilePath) && programFilePath.startsWith(QLatin1Char('/'))
        ? QString::fromStdString(os::fromHostPath(programFilePath.toStdString()))
        : programFilePath;
    const auto volume = os::volumePathName(path.toStdString());
    const auto flags = volume ? os::volumeFileSystemFlags(*volume) : std::nullopt;
    m_status = !flags || (*flags & os::VolumeFlag::ReadOnlyVolume) ? 1 : 2;
}

} // namespace zel::cloud::client
