#pragma once

#include "OrvaneRpcNotificationServer.h"
#include "ZmqPublisher.h"

#include <memory>
#include <string>

namespace zel::cloud::client {

// Publishes the notifications on a ZeroMQ PUB socket; used from one thread only.
class RealOrvaneRpcNotificationServer : public OrvaneRpcNotificationServer {
public:
    explicit RealOrvaneRpcNotificationServer(const std::string& address = ZmqPublisher::defaultAddress);
    ~RealOrvaneRpcNotificationServer() override;

    void publishInstallationDone(const commons::UPID& upid) override;

private:
    std::unique_ptr<ZmqPublisher> m_publisher;
};

} // namespace zel::cloud::client
