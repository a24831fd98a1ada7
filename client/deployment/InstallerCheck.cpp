#include "InstallerCheck.h"

#include "InstallerPaths.h"
#include "ProductDownloadsModel.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/sha.h>

namespace zel::cloud::client {

namespace {

bool isBelow(const QString& file, const QString& folder)
{
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

// OpenSSL's digest: several times faster than Qt's own on an installer of some gigabytes.
QString sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    SHA256_CTX context;
    SHA256_Init(&context);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got < 0)
            return QString();
        if (got == 0)
            break;
        SHA256_Update(&context, buffer.constData(), static_cast<std::size_t>(got));
    }
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256_Final(digest, &context);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), SHA256_DIGEST_LENGTH).toHex());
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
