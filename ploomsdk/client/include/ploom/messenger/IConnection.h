#pragma once

#include <zmq.hpp>

#include <string>

namespace ploom::messenger {

// One ZeroMQ socket. Used by one thread at a time.
class IConnection {
public:
    virtual std::string endpoint() const = 0;
    // One frame, waiting at most timeoutMs; throws TimeoutException or CommunicationException.
    virtual zmq::message_t receive(int timeoutMs) = 0;
    // One frame, with the send-more flag when more; throws CommunicationException.
    virtual void send(zmq::message_t& message, bool more) = 0;
    virtual ~IConnection() = default;
};

} // namespace ploom::messenger
