#pragma once

#include "ploom/PloomMessage.h"
#include "ploom/messenger/IConnection.h"

#include <functional>
#include <memory>

namespace ploom::messenger {

using ConnectionFactory = std::function<std::shared_ptr<IConnection>(zmq::context_t&)>;
// Run once when a request timed out; true means "wait once more for the reply".
using TimeoutAction = std::function<bool()>;

// One request and its reply over a connection of its own.
class ZMQMessenger {
public:
    static zmq::message_t serialize(const PloomMessage& message);
    static PloomMessage deserialize(const zmq::message_t& frame);
    // One frame from the socket within timeoutMs. Nothing in time is always a TimeoutException.
    static zmq::message_t receive(zmq::socket_t& socket, int timeoutMs);
    // Sends the message once on a new connection from the factory and waits for the reply. After
    // a time-out the action (if any) runs; when it answers true, the reply to the same request is
    // awaited once more for retryTimeoutMs; the request is never sent again.
    static PloomMessage request(const PloomMessage& message, const ConnectionFactory& factory,
        zmq::context_t& context, int timeoutMs, const TimeoutAction& timeoutAction, int retryTimeoutMs);
};

} // namespace ploom::messenger
