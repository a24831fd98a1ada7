#include "ItemAttributes.h"

#include "InstallableArtifact.h"
#include "ProductDownload.h"

#include <QRegularExpression>

namespace zel::cloud::client {

namespace {

ItemAttributes attributes(const QString& displayName, qint32 kind, const commons::VersionNumber& version,
    quint64 size, bool fromMedia)
{
    // A version at the end of the name ("Bass Station 2.1.3") is not part of the package's name.
    static const QRegularExpression trailingVersion(QStringLiteral("[\\s]+([0-9]+.[0-9]+.[0-9]+$)"));
    ItemAttributes item;
    item.packageName = QString(displayName).remove(trailingVersion);
    // An unknown download has no version at all: it goes out empty, not as "0.0.0".
    item.packageVersion = version.isNull() ? QString() : QString::fromStdString(version.toString(3));
    item.sizeInBytes = size;
    item.installerType = kind == 1 ? 1 : kind == 2 ? 2
        : kind == 4                                ? 3
                                                   : 0;
    item.source = fromMedia ? 2 : 1;
    return item;
}

} // namespace

ItemAttributes ItemAttributes::of(const InstallableArtifact& artifact)
{
    return attributes(artifact.name, artifact.type, artifact.version, artifact.size, artifact.isLocal);
}

ItemAttributes ItemAttributes::of(const ProductDownload& download)
{
    return attributes(download.displayName, download.type, download.version, download.installerSize,
        download.isFromMedia);
}

QString failureText(const Error& error)
{
    if (error.details.isEmpty())
        return error.logText;
    return QStringLiteral("%1 - %2").arg(error.logText, error.details);
}

} // namespace zel::cloud::client
