/*
 * Asks the platform library for a known folder, converts it to a host path and ends it with a
 * slash, so that a file or folder name can be appended directly. An empty string carries a failure
 * through these steps; the two directory getters log it, while the settings removal just does
 * nothing.
 */
#include "startup/ClientFolders.h"

#include "CatalogueLoggingCategories.h"

#include "gp/Path.h"
#include "oslayer/HostPath.h"

#include <QFile>

namespace zel::cloud::client {

namespace {

// The host form of a folder of the platform library, ending with "/"; empty when there is none.
QString hostFolder(const ZEL::GP::Path& folder)
{
    if (folder.fullText.empty())
        return {};
    const auto host = zel::os::toHostPath(folder.fullText);
    // Without this check an empty conversion would become "/", the root folder.
    if (!host || host->empty())
        return {};
    QString text = QString::fromStdString(*host);
    if (!text.endsWith('/'))
        text += '/';
    return text;
}

// <local application data>\Velmora\Orvane\ as a host folder.
QString clientDataFolder()
{
    ZEL::GP::Path folder;
    return folder.localAppData(true, "Orvane") ? hostFolder(folder) : QString();
}

} // namespace

QString userDataDirectory()
{
    const QString folder = clientDataFolder();
    if (folder.isEmpty())
        qCCritical(logProductInfoDownload) << "Could not retrieve default user data directory";
    return folder;
}

QString sharedDataDirectory()
{
    ZEL::GP::Path common;
    // The x86 folder is tried only when the first lookup fails, not when a found folder cannot be
    // converted.
    const bool found = common.commonProgramFiles(true) || common.commonProgramFilesX86(true);
    const QString folder = found ? hostFolder(common) : QString();
    if (folder.isEmpty()) {
        qCCritical(logProductInfoDownload) << "Could not retrieve default shared data directory";
        return {};
    }
    return folder + QStringLiteral("Praxide/");
}

void removeLegacySettingsFile()
{
    const QString folder = clientDataFolder();
    // With an empty folder the bare name would resolve against the working directory.
    if (!folder.isEmpty())
        QFile::remove(folder + QStringLiteral("Orvane.xml"));
}

} // namespace zel::cloud::client
