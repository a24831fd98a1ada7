/*
 * Converts installer paths between host and Windows form; a leading slash marks a host path, and a
 * path already in the wanted form is returned unchanged.
 */
#include "InstallerPaths.h"

#include <oslayer/HostPath.h>

namespace zel::cloud::client {

QString installerWindowsText(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return path;
    return QString::fromStdString(zel::os::fromHostPath(path.toStdString()));
}

QString installerHostPath(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return path;
    const auto host = zel::os::toHostPath(path.toStdString());
    return host ? QString::fromStdString(*host) : QString();
}

} // namespace zel::cloud::client
