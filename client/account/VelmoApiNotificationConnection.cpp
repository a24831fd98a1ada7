// The notification-service connection of the facade's default implementation.
#include "VelmoApiDefaultImplementation.h"

#include "RequestResults.h"
#include "VelmoApi.h"

#include <QDebug>

namespace zel::cloud::client {

// A session counts as active while it holds a refresh token. Takes the session mutex itself, so a
// caller must not hold it already; the connection mutex may be held, as in connectAttempt.
bool VelmoApiDefaultImplementation::sessionActive()
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    return !m_session.refreshToken().empty();
}

void VelmoApiDefaultImplementation::connectToNotificationService()
{
    run([this] { connectAttempt(); });
}

void VelmoApiDefaultImplementation::connectAttempt()
{
    // Copied in a scope of its own, so that the session mutex is free again before the connection
    // mutex is taken; holding it longer would reverse the lock order.
    sdk::Session session;
    {
        std::lock_guard<std::mutex> lock(m_sessionMutex);
        if (m_session.refreshToken().empty()) {
            qDebug() << "Connection to notification service aborted, no active session found";
            return;
        }
        session = m_session;
    }
    // Held until the attempt ends, the wait for the task included: attempts run one after another,
    // and a disconnect or a send waits for the running one.
    std::lock_guard<std::mutex> connectionLock(m_connectionMutex);
    qDebug() << "Connecting to notification service...";
    try {
        sdk::Client client = makeClient();
        sdk::RealtimeNotificationConnectionData data{client.settings.websocketUrl, session};
        auto task = client.connectRealtimeNotifications(data);
        m_registry.add(task);
        storeConnection(task->result());
        // The session may have been cleared while the connection was being made, so it is checked
        // again. If this close queues another attempt, that one stops at the empty refresh token
        // above.
        if (!sessionActive()) {
            qDebug() << "Connection to notification service closed, no active session found";
            m_notificationConnection->close();
        }
        qDebug() << "Connected to notification service";
    } catch (const sdk::Exception& e) {
        qDebug() << "Error while connecting to notification service: " << textOf(e);
    } catch (...) {
        qDebug() << "Unknown error, notification service connection closed.";
    }
}

// Called with the connection mutex held. At most one connection is live: one that an earlier
// attempt left open is closed first, and its close must not queue yet another attempt.
void VelmoApiDefaultImplementation::storeConnection(sdk::RealtimeNotificationHandle connection)
{
    // Set before the close, because the old connection's close handler reads this same flag.
    m_connectionReplaced->store(true);
    try {
        m_notificationConnection->close();
    } catch (const sdk::Exception&) {
        // Closed already by the other side.
    }
    // Each connection has its own flag, so marking the old one as replaced leaves the new one free
    // to reconnect.
    auto replaced = std::make_shared<std::atomic<bool>>(false);
    m_connectionReplaced = replaced;
    m_notificationConnection = std::make_shared<sdk::RealtimeNotificationHandle>(connection);

    // The handlers hold the Lifetime instead of this, so the mutex and the owner pointer they
    // check stay valid after the facade is gone.
    std::shared_ptr<Lifetime> lifetime = m_lifetime;
    connection.setMessageHandler([lifetime](std::string text) {
        std::lock_guard<std::mutex> lock(lifetime->mutex);
        if (lifetime->owner)
            emit lifetime->owner->m_api.realtimeNotification(QString::fromStdString(text));
    });
    connection.setCloseHandler([lifetime, replaced] {
        if (replaced->load())
            return;
        qDebug() << "Connection closed, reconnecting...";
        // Only queues an attempt on the pool, so the handler never waits for the connection mutex,
        // which the closing thread may hold.
        std::lock_guard<std::mutex> lock(lifetime->mutex);
        if (lifetime->owner)
            lifetime->owner->connectToNotificationService();
    });
}

void VelmoApiDefaultImplementation::disconnectFromNotificationService()
{
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    try {
        m_notificationConnection->close();
    } catch (const sdk::Exception& e) {
        qDebug() << "Error while closing the notification service connection:" << textOf(e);
    }
}

void VelmoApiDefaultImplementation::sendNotificationMessage(const std::string& message)
{
    run([this, message] { sendMessage(message); });
}

void VelmoApiDefaultImplementation::sendMessage(const std::string& message)
{
    std::shared_ptr<sdk::RealtimeNotificationHandle> connection;
    {
        // The copied pointer keeps the handle alive if another attempt replaces it during the
        // send, which runs without the mutex.
        std::lock_guard<std::mutex> lock(m_connectionMutex);
        connection = m_notificationConnection;
    }
    try {
        connection->send(message);
        qDebug() << "Sent message: " << QString::fromStdString(message);
    } catch (const sdk::Exception& e) {
        qDebug() << "Error while sending a message to the notification service:" << textOf(e);
    } catch (...) {
        qDebug() << "Unknown error while sending a message to the notification service.";
    }
}

} // namespace zel::cloud::client
