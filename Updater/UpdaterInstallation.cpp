/*
 * Builds the configuration that RealInstallation copies and runs, translating both paths on the
 * way.
 */
#include "UpdaterInstallation.h"

#include "oslayer/HostPath.h"

namespace zel::cloud::client::selfupdatehelper {

QString platformPath(const QString& path)
{
    // Only a leading slash marks a host path; other text, an empty string included, is returned
    // unchanged.
    if (!path.startsWith(QLatin1Char('/')))
        return path;
    // QString converts to and from std::string as UTF-8, so non-ASCII characters survive both
    // conversions.
    return QString::fromStdString(zel::os::fromHostPath(path.toStdString()));
}

zel::installer::InstallerConfiguration updaterInstallerConfiguration(
    const QString& installerPath, const QString& temporaryFolder)
{
    zel::installer::InstallerConfiguration configuration;
    configuration.silent = true;
    configuration.useInstallerDefaults = true;
    configuration.installPraxide = false;
    configuration.artifactKind = zel::installer::ArtifactKind::None;
    configuration.installerType = zel::installer::InstallerType::None;
    configuration.installerPath = platformPath(installerPath).toStdWString();
    configuration.tempDirectory = platformPath(temporaryFolder).toStdWString();
    configuration.productName = "Client";
    return configuration;
}

} // namespace zel::cloud::client::selfupdatehelper
