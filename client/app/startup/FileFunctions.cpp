#include "startup/FileFunctions.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace zel::cloud::client {

bool copyOverwriting(const QString& source, const QString& target)
{
    // Written beside the target and renamed over it in one step, so a reader never finds the
    // target missing or half written, and a failed copy leaves the old target in place.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (qint64 read; (read = in.read(buffer, sizeof buffer)) != 0;) {
        if (read < 0 || out.write(buffer, read) != read) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

QStringList listFolder(const QUrl& folder)
{
    // Sorted by name without regard to case, as NTFS lists a folder: the same order on every file system.
    return QDir(folder.toLocalFile()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

} // namespace zel::cloud::client
