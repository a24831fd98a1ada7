#pragma once

#include "OrvaneRpcNotificationServer.h"

namespace zel::cloud::client {

// A publisher that publishes nothing.
class DoNothingOrvaneRpcNotificationServer : public OrvaneRpcNotificationServer {
public:
    DoNothingOrvaneRpcNotificationServer() {}
};

} // namespace zel::cloud::client
