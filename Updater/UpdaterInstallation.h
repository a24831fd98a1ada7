#pragma once

#include "installer/InstallerConfiguration.h"

#include <QString>

namespace zel::cloud::client::selfupdatehelper {

// The installer library's record for the new version: silent with the installer's own defaults,
// the kind taken from the path's extension. Both paths are platform paths; a host path (beginning
// with "/") is turned into one first.
zel::installer::InstallerConfiguration updaterInstallerConfiguration(
    const QString& installerPath, const QString& temporaryFolder);

// A platform path for a path of either kind.
QString platformPath(const QString& path);

} // namespace zel::cloud::client::selfupdatehelper
