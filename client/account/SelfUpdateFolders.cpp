/*
 * Finds or creates the private folder for self-update files and translates platform paths to host
 * paths. Both functions report failure as an empty string, which callers must test before building
 * a path from it.
 */
#include "SelfUpdateFolders.h"

#include "oslayer/HostPath.h"
#include "oslayer/KnownFolders.h"
#include "oslayer/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zel::cloud::client {

QString selfUpdateTemporaryFolder()
{
    const auto temp = zel::os::toHostPath(zel::os::knownFolder(zel::os::KnownFolder::Temp));
    if (!temp || !QDir().mkpath(QString::fromStdString(*temp)))
        return {};
    const QString folder = QDir(QString::fromStdString(*temp)).filePath(QStringLiteral("orvane-self-update"));
    const std::string host = QFile::encodeName(folder).toStdString();
    // A dangling link counts as not existing, so it is tested separately and nothing is created in
    // its place.
    if (!QFileInfo(folder).exists() && !QFileInfo(folder).isSymLink())
        zel::os::makePrivateFolder(host);
    // This check decides for a new folder and a found one alike, so a failed creation also ends in
    // the empty result.
    return zel::os::isFolderOfCurrentUser(host) ? folder : QString();
}

QString hostPathOf(const QString& path)
{
    const bool platformPath = path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
    if (!platformPath)
        return path;
    const auto host = zel::os::toHostPath(path.toStdString());
    return host ? QString::fromStdString(*host) : QString();
}

} // namespace zel::cloud::client
