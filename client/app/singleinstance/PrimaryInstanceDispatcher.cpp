#include "singleinstance/PrimaryInstanceDispatcher.h"

#include "oslayer/LocalSockets.h"
#include "singleinstance/ArgumentMessage.h"
#include "singleinstance/SecondaryInstanceReader.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

namespace zel::cloud::client {

namespace {

constexpr int kWaitMs = 30000;
// The primary reads a message without blocking, but gives up on a silent peer after this.
constexpr int kReadTimeoutMs = 5000;
// A socket file that does not answer within this is a leftover of a crashed primary.
constexpr int kProbeMs = 1000;

QString lockFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QDir::separator()
        + QStringLiteral("primary_instance_lock");
}

QString socketPath(const QString& name, int index)
{
    const std::string path =
        zel::os::localSocketPath(PrimaryInstanceDispatcher::singletonServerName(name, index).toStdString());
    return QString::fromStdString(path);
}

bool answers(const QString& path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool connected = probe.waitForConnected(kProbeMs);
    probe.abort();
    return connected;
}

} // namespace

QString PrimaryInstanceDispatcher::singletonServerName(const QString& name, int index)
{
    return QStringLiteral("%1_Singleton_%2").arg(name).arg(index);
}

PrimaryInstanceDispatcher::PrimaryInstanceDispatcher(const QStringList& arguments, const QString& name, QObject* parent)
    : QObject(parent)
    , m_lockFile(lockFilePath())
{
    QDir::root().mkpath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    m_lockFile.setStaleLockTime(0);
    m_lockFile.removeStaleLockFile();
    m_primary = m_lockFile.tryLock(0);
    if (m_primary)
        listen(name);
    else
        sendToPrimary(arguments, name);
}

PrimaryInstanceDispatcher::~PrimaryInstanceDispatcher()
{
    m_server.close();
}

void PrimaryInstanceDispatcher::listen(const QString& name)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    for (int index = 0; index < kServerNames; ++index) {
        const QString path = socketPath(name, index);
        if (path.isEmpty())
            return;
        if (listenOn(path)) {
            connect(&m_server, &QLocalServer::newConnection, this, &PrimaryInstanceDispatcher::onNewConnection);
            return;
        }
    }
    qDebug() << "Could not listen for second starts:" << m_server.errorString();
}

bool PrimaryInstanceDispatcher::listenOn(const QString& path)
{
    // Qt's owner-only listening replaces an existing socket file, so look first. We hold the lock,
    // so no other primary of this user listens here: a socket file nobody answers on was left by a
    // primary that crashed; one that answers belongs to another program and keeps its name.
    if (QFileInfo::exists(path)) {
        if (answers(path))
            return false;
        QLocalServer::removeServer(path);
    }
    return m_server.listen(path);
}

void PrimaryInstanceDispatcher::sendToPrimary(const QStringList& arguments, const QString& name)
{
    QLocalSocket socket;
    for (int index = 0; index < kServerNames; ++index) {
        const QString path = socketPath(name, index);
        if (path.isEmpty())
            return;
        socket.connectToServer(path, QIODevice::ReadWrite);
        if (!socket.waitForConnected(kWaitMs))
            continue;
        socket.write(ArgumentMessage::encode(arguments));
        socket.waitForBytesWritten(kWaitMs);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(kWaitMs);
        return;
    }
}

void PrimaryInstanceDispatcher::onNewConnection()
{
    QLocalSocket* socket = m_server.nextPendingConnection();
    if (!socket) {
        emit onSecondaryInstance({});
        return;
    }
    auto* reader = new SecondaryInstanceReader(socket, kReadTimeoutMs, this);
    connect(reader, &SecondaryInstanceReader::finished, this, &PrimaryInstanceDispatcher::onSecondaryInstance);
}

} // namespace zel::cloud::client
