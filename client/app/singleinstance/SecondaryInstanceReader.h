#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QLocalSocket;

namespace zel::cloud::client {

// Reads the argument message of one second start without blocking the event loop. Reports
// `finished` exactly once, with the arguments, or with an empty list when nothing usable arrived
// in time, and then deletes itself and the socket.
class SecondaryInstanceReader : public QObject {
    Q_OBJECT
public:
    // Takes ownership of the connected socket.
    SecondaryInstanceReader(QLocalSocket* socket, int timeoutMs, QObject* parent = nullptr);

signals:
    void finished(const QStringList& arguments);

private:
    void readAvailable();
    void peerClosed();
    void timedOut();
    void finish(const QStringList& arguments);

    QLocalSocket* m_socket;
    QByteArray m_buffer;
    QTimer m_timer;
    bool m_done = false;
};

} // namespace zel::cloud::client
