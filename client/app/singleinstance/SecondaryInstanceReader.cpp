/*
 * Collects one second start's message from a local socket, driven by data arriving, the peer
 * leaving or the timer running out. Each of these can end in finish(), and m_done lets the first
 * one win. The whole buffer is decoded again at each arrival, so a message split over several
 * reads needs no parser state.
 */
#include "singleinstance/SecondaryInstanceReader.h"

#include "singleinstance/ArgumentMessage.h"

#include <QDebug>
#include <QLocalSocket>

namespace zel::cloud::client {

SecondaryInstanceReader::SecondaryInstanceReader(QLocalSocket* socket, int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
{
    m_socket->setParent(this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SecondaryInstanceReader::timedOut);
    connect(m_socket, &QLocalSocket::readyRead, this, &SecondaryInstanceReader::readAvailable);
    connect(m_socket, &QLocalSocket::disconnected, this, &SecondaryInstanceReader::peerClosed);
    m_timer.start(timeoutMs);
    // Bytes may have arrived before the connections above existed.
    QTimer::singleShot(0, this, &SecondaryInstanceReader::readAvailable);
}

void SecondaryInstanceReader::readAvailable()
{
    if (m_done)
        return;
    // Reading up to one byte past the limit of 65536 lets decode() see that a message is too
    // large, while the buffer stays bounded.
    m_buffer += m_socket->read(ArgumentMessage::kMaxBytes + 1 - m_buffer.size());
    QStringList arguments;
    switch (ArgumentMessage::decode(m_buffer, arguments)) {
    case ArgumentMessage::Result::Complete:
        finish(arguments);
        break;
    case ArgumentMessage::Result::Damaged:
        qDebug() << "Ignoring a damaged or oversized message from a second start";
        finish({});
        break;
    case ArgumentMessage::Result::Incomplete:
        // A peer that left before the constructor made its connections raises no further
        // disconnected signal, so the state is checked here.
        if (m_socket->state() != QLocalSocket::ConnectedState)
            peerClosed();
        break;
    }
}

void SecondaryInstanceReader::peerClosed()
{
    if (m_done)
        return;
    m_buffer += m_socket->readAll().left(ArgumentMessage::kMaxBytes + 1);
    QStringList arguments;
    if (ArgumentMessage::decode(m_buffer, arguments) != ArgumentMessage::Result::Complete)
        arguments.clear();
    finish(arguments);
}

void SecondaryInstanceReader::timedOut()
{
    if (m_done)
        return;
    qDebug() << m_socket->error();
    finish({});
}

void SecondaryInstanceReader::finish(const QStringList& arguments)
{
    // Set before abort(), which can emit disconnected and so re-enter peerClosed().
    m_done = true;
    m_timer.stop();
    m_socket->abort();
    emit finished(arguments);
    deleteLater();
}

} // namespace zel::cloud::client
