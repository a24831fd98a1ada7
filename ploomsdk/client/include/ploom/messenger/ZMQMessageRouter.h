#pragma once

#include "ploom/messenger/ZMQConnection.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <thread>

namespace ploom::messenger {

// Joins the short-lived request sockets of all concurrent requests onto one long-lived connection
// to the daemon: a ROUTER front end bound to frontEndEndpoint and a DEALER back end connected to
// daemonEndpoint, served by one thread. Messages travel as routing frames, an empty delimiter and
// one body; anything else is dropped whole. Construction throws zmq::error_t; the destructor stops
// and joins the thread.
class ZMQMessageRouter {
public:
    ZMQMessageRouter(zmq::context_t& context, const std::string& frontEndEndpoint, const std::string& daemonEndpoint);
    ~ZMQMessageRouter();
    ZMQMessageRouter(const ZMQMessageRouter&) = delete;
    ZMQMessageRouter& operator=(const ZMQMessageRouter&) = delete;

    // The largest message accepted from the daemon's side.
    static constexpr std::int64_t kMaxDaemonMessageSize = 16 * 1024 * 1024;

private:
    // One direction. A message is complete at its last frame (no "more" flag).
    struct Route {
        ZMQConnection* source;
        ZMQConnection* target;
        std::deque<zmq::message_t> envelope;
        zmq::message_t body;
        int state = 0; // 0 reading the envelope, 1 after the delimiter
        int framesAfterDelimiter = 0;
    };

    void run();
    void watchBackEnd();
    void renewBackEnd();
    // Moves every message the source holds; true when it sent anything to the target.
    bool forward(Route& route);
    void flush(Route& route);
    static void reset(Route& route);

    zmq::context_t& m_context;
    std::string m_controlEndpoint;
    zmq::socket_t m_control;
    ZMQConnection m_frontEnd;
    ZMQConnection m_backEnd;
    // ZeroMQ gives up a connection for good after a protocol error (a peer that is no ZeroMQ
    // socket, a message over the size cap): the back end's events say when it must connect anew.
    zmq::socket_t m_backEndEvents;
    std::optional<std::chrono::steady_clock::time_point> m_renewBackEndAt;
    Route m_routes[2];
    std::thread m_thread;
};

} // namespace ploom::messenger
