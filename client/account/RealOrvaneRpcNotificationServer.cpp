/*
 * Turns an installation notice into one message for the subscribers: the UPID becomes text in a
 * small JSON object, buildNotificationMessage() frames it, and the publisher made in the
 * constructor sends it.
 */
#include "RealOrvaneRpcNotificationServer.h"

#include "NotificationMessage.h"

namespace zel::cloud::client {

RealOrvaneRpcNotificationServer::RealOrvaneRpcNotificationServer(const std::string& address)
    : m_publisher(std::make_unique<ZmqPublisher>(address))
{
}

RealOrvaneRpcNotificationServer::~RealOrvaneRpcNotificationServer() = default;

void RealOrvaneRpcNotificationServer::publishInstallationDone(const commons::UPID& upid)
{
    const QJsonObject result{{QStringLiteral("upid"), QString::fromStdString(upid.toString())}};
    m_publisher->send(buildNotificationMessage(ProductInstallationDoneNotification, result));
}

} // namespace zel::cloud::client
