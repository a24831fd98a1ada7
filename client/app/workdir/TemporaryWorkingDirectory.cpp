#include "TemporaryWorkingDirectory.h"

#include "SystemDrive.h"

#include "oslayer/HostPath.h"
#include "oslayer/KnownFolders.h"
#include "oslayer/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace zel::cloud::client {

namespace {

QString hostPath(const std::string& windowsText)
{
    const auto host = zel::os::toHostPath(windowsText);
    return host ? QString::fromStdString(*host) : QString();
}

QString temporaryFolder()
{
    return hostPath(zel::os::knownFolder(zel::os::KnownFolder::Temp));
}

} // namespace

bool createHiddenDirectory(const QString& path)
{
    const std::string host = QFile::encodeName(path).toStdString();
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        zel::os::makePrivateFolder(host);
    // A link or another user's folder could point the cleanup at files that are not ours.
    // The name begins with a dot, which already hides it.
    return zel::os::isFolderOfCurrentUser(host);
}

TemporaryWorkingDirectory::TemporaryWorkingDirectory(const QString& name)
{
    const QString root = hostPath(systemDriveRoot());
    create(root.isEmpty() ? QString() : QDir(root).filePath(name));
}

TemporaryWorkingDirectory::~TemporaryWorkingDirectory()
{
    if (m_owned && m_lock && m_lock->isLocked()) {
        m_lock->unlock();
        // removeRecursively deletes links inside, never what they point to.
        QDir(m_path).removeRecursively();
    }
}

void TemporaryWorkingDirectory::create(const QString& path)
{
    if (!path.isEmpty() && createHiddenDirectory(path)) {
        m_path = path;
        m_owned = true;
        m_lock = std::make_unique<QLockFile>(QDir(path).filePath(QStringLiteral("lock_file")));
        m_lock->setStaleLockTime(0);
        m_lock->removeStaleLockFile();
        m_lock->tryLock(0);
        return;
    }
    // The temporary folder is never ours to remove, even after our own folder was lost.
    m_owned = false;
    m_lock.reset();
    m_path = temporaryFolder();
}

QString TemporaryWorkingDirectory::path()
{
    if (QFileInfo(m_path).isDir())
        return m_path;
    if (m_owned)
        create(m_path);
    else
        m_path = temporaryFolder();
    return m_path;
}

} // namespace zel::cloud::client
