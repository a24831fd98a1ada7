#include "startup/FileFunctions.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

namespace zel::cloud::client {

bool copyOverwriting(const QString& source, const QString& target)
{
    // Copy beside the target first, so a failed copy leaves the old target in place.
    const QString partial = target + QStringLiteral(".partial");
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        return false;
    QFile::remove(target);
    return QFile::rename(partial, target);
}

QStringList listFolder(const QUrl& folder)
{
    return QDir(folder.toLocalFile()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Unsorted);
}

bool isFat32Volume(const QUrl& folder)
{
    const QStorageInfo volume(folder.toLocalFile());
    const QByteArray type = volume.fileSystemType().toLower();
    return volume.isValid() && (type == "vfat" || type == "fat32");
}

} // namespace zel::cloud::client
