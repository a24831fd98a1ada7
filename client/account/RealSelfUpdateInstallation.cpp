/*
 * Hands a downloaded installer to a detached copy of the updater and then asks the client to quit.
 * install() measures the installer and stores its path, size and version; it and retry() both go
 * on to copyAndStart(), which replaces the old copy, checks the room, starts the process and emits
 * quit. Errors within that run are thrown and end in fail(), which sets the status, stores the
 * text and emits the signals. The atomic status is the gate: the call that switches it to Running
 * does the work, and one that finds it Running returns.
 */
#include "RealSelfUpdateInstallation.h"

#include "SelfUpdateFolders.h"
#include "AccountLoggingCategories.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>

#include <exception>
#include <stdexcept>

namespace zel::cloud::client {

namespace {

QString programFolderOr(const QString& programFolder)
{
    return QDir(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder).absolutePath();
}

// An empty folder must stay empty: QDir would read it as the current directory, and copyAndStart()
// would then clear an "Upshift" folder there.
QString copyFolderIn(const QString& privateFolder)
{
    return privateFolder.isEmpty() ? QString() : QDir(privateFolder).filePath(QStringLiteral("Upshift"));
}

bool startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

// Removes what is at the path without following links: a link itself goes, never its target.
void removeWithoutFollowing(const QString& path)
{
    const QFileInfo info(path);
    // The link test comes first because isDir() answers for a link's target, so a linked folder
    // would otherwise reach the recursive removal.
    if (info.isSymLink() || info.isFile()) {
        QFile::remove(path);
        return;
    }
    if (info.isDir())
        QDir(path).removeRecursively(); // deletes links inside, never what they point to
}

} // namespace

bool copyFolderTree(const QString& source, const QString& target)
{
    const QFileInfo info(source);
    if (info.isSymLink())
        return false;
    if (info.isDir()) {
        // exists() is false for a dangling link, hence the extra test. mkdir makes one level only,
        // so the target's parent must already exist.
        const QFileInfo targetInfo(target);
        if (targetInfo.exists() || targetInfo.isSymLink() || !QDir(targetInfo.absolutePath()).mkdir(targetInfo.fileName()))
            return false;
        // Hidden and System also list dot files and broken links, so an entry that can't be copied
        // fails the copy instead of being left out silently.
        const QStringList entries = QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            if (!copyFolderTree(source + QLatin1Char('/') + entry, target + QLatin1Char('/') + entry))
                return false;
        }
        return true;
    }
    return info.isFile() && QFile::copy(source, target);
}

// Constructing the object may already create the private folder on disk. If there is none, the
// copy path stays empty and copyAndStart() reports it.
RealSelfUpdateInstallation::RealSelfUpdateInstallation(const QString& programFolder, ProcessStarter starter, VolumeOf volumeOf)
    : m_sourceFolder(QDir(programFolderOr(programFolder)).filePath(QStringLiteral("Upshift")))
    , m_copyFolder(copyFolderIn(selfUpdateTemporaryFolder()))
    , m_installPath(programFolderOr(programFolder))
    , m_starter(starter ? std::move(starter) : ProcessStarter(startDetached))
    , m_volumeOf(std::move(volumeOf))
{
    // Queued: the client leaves its event loop after the current handler has returned.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(this, &SelfUpdateInstallation::quit, application, &QCoreApplication::quit, Qt::QueuedConnection);
}

void RealSelfUpdateInstallation::install(const QString& installerPath, const QString& packageVersion)
{
    // A running hand-over is left alone, also when this installer cannot be read.
    if (m_status.load() == Running)
        return;
    std::int64_t size = 0;
    try {
        const QString host = hostPathOf(installerPath);
        // A path without a host form is measured as given, so that the exception names it.
        size = directorySize(host.isEmpty() ? installerPath : host);
    } catch (const std::runtime_error& e) {
        qCDebug(logSelfUpdate) << "Self update installation failed" << e.what();
        return fail(QString());
    }
    // The load above claims nothing; this exchange does. The fields are written only after it, so
    // a refused call can't change those of a running hand-over.
    if (m_status.exchange(Running) == Running)
        return;
    emit statusChanged(Running);
    m_installerPath = installerPath;
    m_installerSize = size;
    m_packageVersion = packageVersion;
    copyAndStart();
}

void RealSelfUpdateInstallation::retry()
{
    // Reuses the values of the last install(). Without one the size is still 0, which the space
    // check rejects, so the run fails with an empty text.
    if (m_status.exchange(Running) == Running)
        return;
    emit statusChanged(Running);
    copyAndStart();
}

void RealSelfUpdateInstallation::copyAndStart()
{
    emit started();
    try {
        if (m_copyFolder.isEmpty())
            throw std::runtime_error("Could not copy the self-update helper tool");
        // An earlier or half-finished copy has to go first, since copyFolderTree() refuses an
        // existing target.
        removeWithoutFollowing(m_copyFolder);
        qCDebug(logSelfUpdate) << "Self update: copying UPSH" << m_sourceFolder << m_copyFolder;
        if (!copyFolderTree(m_sourceFolder, m_copyFolder))
            throw std::runtime_error("Could not copy the self-update helper tool");
        // The copy is on disk by now, so only the installation's own room is still asked for.
        SelfUpdateSpaceCheck(m_installerSize, m_installPath, m_volumeOf);
        const QStringList arguments{QString::number(QCoreApplication::applicationPid()), m_installerPath, m_installPath,
            m_packageVersion};
        qCDebug(logSelfUpdate) << "Self update: starting UPSH" << m_copyFolder << arguments;
        if (!m_starter(m_copyFolder + QStringLiteral("/Upshift"), arguments))
            throw std::runtime_error("Could not start the self-update helper tool");
        // The status stays Running after success, so later install() and retry() calls do nothing
        // while the client is quitting.
        emit quit();
    } catch (const insufficient_disk_space_error& e) {
        qCDebug(logSelfUpdate) << "Self update installation failed due to insufficient disk space" << e.message();
        fail(e.message());
    } catch (const std::exception& e) {
        qCDebug(logSelfUpdate) << "Self update installation failed" << e.what();
        fail(QString());
    }
}

void RealSelfUpdateInstallation::fail(const QString& text)
{
    if (m_status.exchange(Failed) != Failed)
        emit statusChanged(Failed);
    {
        // The lock ends before the signals, because a directly connected slot may call
        // errorMessage(), which takes the same mutex.
        QMutexLocker lock(&m_errorMutex);
        m_errorMessage = text;
    }
    emit errorMessageChanged(text);
    emit failed(text);
}

SelfUpdateInstallation::Status RealSelfUpdateInstallation::status() const
{
    return static_cast<Status>(m_status.load());
}

QString RealSelfUpdateInstallation::errorMessage() const
{
    QMutexLocker lock(&m_errorMutex);
    return m_errorMessage;
}

} // namespace zel::cloud::client
