#pragma once

#include "ploom/messenger/IConnection.h"

#include <cstdint>

namespace ploom::messenger {

// A socket of type REQ or DEALER connected to the endpoint, or ROUTER bound to it, with linger 0:
// closing it drops whatever was not sent. Another type throws std::runtime_error
// "Unsupported socket type"; ZeroMQ failures throw zmq::error_t.
class ZMQConnection : public IConnection {
public:
    struct Options {
        // The largest message accepted from a peer (ZMQ_MAXMSGSIZE); a bigger one drops that peer.
        std::int64_t maxMessageSize = -1;
        // Set for a socket that must never block in a send (ZMQ_SNDTIMEO 0): a full or peerless
        // queue then fails the send instead.
        bool neverBlockOnSend = false;
    };

    ZMQConnection(zmq::context_t& context, std::string endpoint, int type);
    ZMQConnection(zmq::context_t& context, std::string endpoint, int type, const Options& options);

    std::string endpoint() const override;
    zmq::message_t receive(int timeoutMs) override;
    void send(zmq::message_t& message, bool more) override;

    zmq::socket_t& socket() { return m_socket; }

private:
    std::string m_endpoint;
    zmq::socket_t m_socket;
};

} // namespace ploom::messenger
