#include "InstallerCheck.h"

#include "InstallerPaths.h"
#include "ProductDownloadsModel.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace zel::cloud::client {

namespace {

bool isBelow(const QString& file, const QString& folder)
{
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

QString sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

bool installerMatchesItsDownload(
    const InstallableArtifact& artifact, const ProductDownloadsModel& downloads, const QUrl& downloadFolder)
{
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
        return !record.sha256.isEmpty() && QFileInfo(file).size() == static_cast<qint64>(record.installerSize)
            && sha256Of(file).compare(record.sha256, Qt::CaseInsensitive) == 0;
    }
    return false;
}

} // namespace zel::cloud::client
