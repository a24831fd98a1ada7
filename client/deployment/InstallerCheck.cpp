/*
 * Compares an installer file with the download records. Paths are made canonical first, so links
 * and dot segments cannot make one file look like two or hide its real folder. The first record
 * naming the same file decides the result; later records are not tried.
 */
#include "InstallerCheck.h"

#include "InstallerPaths.h"
#include "ProductDownloadsModel.h"

#include <QFileInfo>

#include <gp/StreamDigest.h>
#include <oslayer/HostPath.h>

namespace zel::cloud::client {

namespace {

bool isBelow(const QString& file, const QString& folder)
{
    // The added slash keeps siblings apart: "/media/ab/x" is not below "/media/a".
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

} // namespace

bool installerMatchesItsDownload(
    const InstallableArtifact& artifact, const ProductDownloadsModel& downloads, const QUrl& downloadFolder)
{
    // canonicalFilePath is empty for a file that does not exist.
    const QString file = QFileInfo(installerHostPath(artifact.installerPath)).canonicalFilePath();
    if (file.isEmpty())
        return false;
    for (const ProductDownload& record : downloads.downloads()) {
        if (record.installerPath.isEmpty()
            || QFileInfo(installerHostPath(record.installerPath)).canonicalFilePath() != file)
            continue;
        if (artifact.isLocal) {
            const QString medium = QFileInfo(installerHostPath(record.mediaVolume)).canonicalFilePath();
            return record.isFromMedia && isBelow(file, medium);
        }
        if (record.isFromMedia || !isBelow(file, QFileInfo(downloadFolder.toLocalFile()).canonicalFilePath()))
            return false;
        // The hash comes last because it reads the whole file.
        return ZEL::GP::fileMatchesSizeAndSha256(
            ZEL::GP::Path(zel::os::fromHostPath(file.toStdString())), record.installerSize, record.sha256.toStdString());
    }
    return false;
}

} // namespace zel::cloud::client
