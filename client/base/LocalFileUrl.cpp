/*
 * Converts in two steps, Windows text to host path and host path to URL.
 */
#include "LocalFileUrl.h"

#include "oslayer/HostPath.h"

namespace zel::cloud::client {

QUrl toLocalFileUrl(const std::string& windowsPath)
{
    const auto host = zel::os::toHostPath(windowsPath);
    if (!host)
        return {};
    return QUrl::fromLocalFile(QString::fromStdString(*host));
}

} // namespace zel::cloud::client
