/*
 * Computes the default folders from the system's known folders. Apart from the download folder,
 * which Qt supplies, each is put together as Windows text and turned into a URL by
 * toLocalFileUrl().
 */
#include "DefaultLocations.h"

#include "LocalFileUrl.h"

#include "oslayer/KnownFolders.h"

#include <QDir>
#include <QStandardPaths>

#include <string>

namespace zel::cloud::client {

namespace {

using zel::os::KnownFolder;

std::string folderWithSeparator(KnownFolder folder)
{
    std::string text = zel::os::knownFolder(folder);
    // "C:\Program Files" gains a backslash, "C:\" stays as it is, and an empty answer stays empty.
    if (!text.empty() && text.back() != '\\')
        text += '\\';
    return text;
}

// "C:\": the root of the drive that holds the system's program folders.
std::string systemDriveRoot()
{
    // substr() from position 0 accepts an empty string, so an unknown folder gives an empty root.
    return zel::os::knownFolder(KnownFolder::ProgramFiles).substr(0, 3);
}

} // namespace

QUrl defaultDownloadLocation()
{
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    return QUrl::fromLocalFile(folders.isEmpty() ? QDir::homePath() : folders.first());
}

QUrl defaultAppLocation()
{
    return toLocalFileUrl(folderWithSeparator(KnownFolder::ProgramFiles) + "Velmora");
}

QUrl defaultContentLocation()
{
    return toLocalFileUrl(folderWithSeparator(KnownFolder::PublicDocuments));
}

QUrl defaultRtasLocation()
{
    return toLocalFileUrl(folderWithSeparator(KnownFolder::ProgramFilesCommon) + "Digidesign\\DAE\\Plug-Ins");
}

QUrl defaultVstLocation()
{
    // Only the drive follows the system: program folders in "D:\Apps" give "D:\Program
    // Files\Velmora\VSTPlugins 32 bit".
    return toLocalFileUrl(systemDriveRoot() + "Program Files\\Velmora\\VSTPlugins 32 bit");
}

QUrl defaultVst64Location()
{
    return toLocalFileUrl(systemDriveRoot() + "Program Files\\Velmora\\VSTPlugins 64 bit");
}

} // namespace zel::cloud::client
