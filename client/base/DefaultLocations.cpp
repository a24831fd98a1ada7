/*
 * Works out each default folder from Qt, the platform library or the system drive. Apart from the
 * download folder, each is built as Windows text and then turned into a host URL by
 * toLocalFileUrl.
 */
#include "DefaultLocations.h"

#include "LocalFileUrl.h"

#include "gp/Path.h"

#include <QDir>
#include <QStandardPaths>

#include <string>

namespace zel::cloud::client {

namespace {

// The platform library's folder text (ending with a backslash), empty when the system names none.
std::string folderText(bool found, const ZEL::GP::Path& folder)
{
    return found ? folder.fullText : std::string();
}

} // namespace

QUrl defaultDownloadLocation()
{
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    // Without a download folder, the user's home folder is the default.
    return QUrl::fromLocalFile(folders.isEmpty() ? QDir::homePath() : folders.first());
}

QUrl defaultAppLocation()
{
    ZEL::GP::Path folder;
    // The folder goes in by reference and its text is read inside folderText, after programFiles
    // has filled it.
    return toLocalFileUrl(folderText(folder.programFiles(true), folder));
}

QUrl defaultContentLocation()
{
    ZEL::GP::Path folder;
    return toLocalFileUrl(folderText(folder.commonDocuments(false), folder));
}

QUrl defaultRtasLocation()
{
    ZEL::GP::Path folder;
    // No separator is added, because the folder text already ends with a backslash.
    return toLocalFileUrl(folderText(folder.commonProgramFiles(false), folder) + "Digidesign\\DAE\\Plug-Ins");
}

QUrl defaultVstLocation()
{
    return toLocalFileUrl(systemDriveRoot() + "Program Files\\Velmora\\VSTPlugins 32 bit");
}

QUrl defaultVst64Location()
{
    return toLocalFileUrl(systemDriveRoot() + "Program Files\\Velmora\\VSTPlugins 64 bit");
}

} // namespace zel::cloud::client
