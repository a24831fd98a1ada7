/*
 * Works out the client's own data folders and deletes a settings file in one of them. hostFolder()
 * takes a Windows known folder, adds the sub-folders and converts the result to a host path; an
 * empty string means failure at either step. Nothing here creates a folder, so a returned path may
 * not exist.
 */
#include "ClientFolders.h"

#include "oslayer/HostPath.h"
#include "oslayer/KnownFolders.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcProductInfoDownload, "ProductInfoDownload")

namespace zel::cloud::client {

namespace {

constexpr char kCompanyFolder[] = "Velmora";

// The host form of a known folder with sub-folders, ending with "/"; empty when it has none.
QString hostFolder(zel::os::KnownFolder folder, const std::string& subFolders)
{
    const std::string windows = zel::os::knownFolder(folder);
    if (windows.empty())
        return {};
    const auto host = zel::os::toHostPath(windows + "\\" + subFolders);
    if (!host || host->empty())
        return {};
    QString text = QString::fromStdString(*host);
    // The closing "/" lets callers append a name directly, as in folder + "Orvane.xml".
    if (!text.endsWith('/'))
        text += '/';
    return text;
}

} // namespace

QString userDataDirectory()
{
    const QString folder = hostFolder(zel::os::KnownFolder::LocalAppData, std::string(kCompanyFolder) + "\\Orvane");
    if (folder.isEmpty())
        qCCritical(lcProductInfoDownload) << "Could not retrieve default user data directory";
    return folder;
}

QString sharedDataDirectory()
{
    QString folder = hostFolder(zel::os::KnownFolder::ProgramFilesCommon, kCompanyFolder);
    // Checked before the append below: an empty folder would otherwise become the relative path
    // "Praxide/".
    if (folder.isEmpty()) {
        qCCritical(lcProductInfoDownload) << "Could not retrieve default shared data directory";
        return {};
    }
    return folder + QStringLiteral("Praxide/");
}

void removeLegacySettingsFile()
{
    const QString folder = hostFolder(zel::os::KnownFolder::LocalAppData, std::string(kCompanyFolder) + "\\Orvane");
    // Without this test the bare name "Orvane.xml" would be deleted from the current directory. A
    // file that is not there is no error.
    if (!folder.isEmpty())
        QFile::remove(folder + QStringLiteral("Orvane.xml"));
}

} // namespace zel::cloud::client
