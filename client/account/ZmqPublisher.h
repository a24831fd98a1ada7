#pragma once

#include <zmq.hpp>

#include <string>

namespace zel::cloud::client {

// A ZeroMQ PUB socket bound to the loopback interface. Any local program may subscribe; that is
// how the maker's other programs listen.
class ZmqPublisher {
public:
    static constexpr const char* defaultAddress = "tcp://127.0.0.1:7865";
    // Names another port on the loopback interface; 0 takes any free one (each test its own).
    static constexpr const char* portVariable = "ZEL_CLIENT_NOTIFICATION_PORT";

    // The address the client binds: the loopback port the environment names, else the default.
    // A value that is not a port is logged and the default used.
    static std::string configuredAddress();

    // Throws zmq::error_t when the context or the socket cannot be made. A failed bind is logged
    // once; the publisher then sends nothing.
    explicit ZmqPublisher(const std::string& address = defaultAddress);
    ~ZmqPublisher();
    ZmqPublisher(const ZmqPublisher&) = delete;
    ZmqPublisher& operator=(const ZmqPublisher&) = delete;

    bool isBound() const { return m_bound; }
    // The address bound, with the port taken when port 0 was asked for; empty when unbound.
    std::string endpoint() const;
    // One single-frame message; a PUB socket drops it when nobody subscribes.
    void send(const std::string& message);

private:
    zmq::context_t m_context;
    zmq::socket_t m_socket;
    bool m_bound = false;
};

} // namespace zel::cloud::client
