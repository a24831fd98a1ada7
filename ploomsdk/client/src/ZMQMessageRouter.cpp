#include "ploom/messenger/ZMQMessageRouter.h"

#include "ploom/messenger/PLOOMMessengerException.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace ploom::messenger {

namespace {

std::string controlEndpointOf(const void* router)
{
    return "inproc://ZMQMessageRouter_"
        + std::to_string(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(router)));
}

ZMQConnection::Options frontEndOptions()
{
    ZMQConnection::Options options;
    options.neverBlockOnSend = true;
    return options;
}

// Replies come from outside the process: cap their size. A send towards a daemon that is not
// there yet must not block the thread once the queue is full: it fails and the request times out.
ZMQConnection::Options backEndOptions()
{
    ZMQConnection::Options options;
    options.maxMessageSize = ZMQMessageRouter::kMaxDaemonMessageSize;
    options.neverBlockOnSend = true;
    return options;
}

} // namespace

ZMQMessageRouter::ZMQMessageRouter(
    zmq::context_t& context, const std::string& frontEndEndpoint, const std::string& daemonEndpoint)
    : m_context(context)
    , m_controlEndpoint(controlEndpointOf(this))
    , m_control(context, ZMQ_PAIR)
    , m_frontEnd(context, frontEndEndpoint, ZMQ_ROUTER, frontEndOptions())
    , m_backEnd(context, daemonEndpoint, ZMQ_DEALER, backEndOptions())
    , m_backEndEvents(context, ZMQ_PAIR)
    , m_routes{{&m_frontEnd, &m_backEnd, {}, {}, 0, 0}, {&m_backEnd, &m_frontEnd, {}, {}, 0, 0}}
{
    const std::string events = m_controlEndpoint + ".backend";
    if (zmq_socket_monitor(m_backEnd.socket().handle(), events.c_str(),
            ZMQ_EVENT_DISCONNECTED | ZMQ_EVENT_HANDSHAKE_FAILED_NO_DETAIL | ZMQ_EVENT_HANDSHAKE_FAILED_PROTOCOL
                | ZMQ_EVENT_CONNECT_RETRIED)
        != 0)
        throw zmq::error_t();
    m_backEndEvents.set(zmq::sockopt::linger, 0);
    m_backEndEvents.connect(events);
    m_control.set(zmq::sockopt::linger, 0);
    m_control.bind(m_controlEndpoint);
    m_thread = std::thread([this] { run(); });
}

ZMQMessageRouter::~ZMQMessageRouter()
{
    bool told = false;
    try {
        zmq::socket_t stop(m_context, ZMQ_PAIR);
        stop.set(zmq::sockopt::linger, 0);
        stop.connect(m_controlEndpoint);
        static const char quit[5] = {'q', 'u', 'i', 't', '\0'};
        told = stop.send(zmq::const_buffer(quit, sizeof quit), zmq::send_flags::dontwait).has_value();
    } catch (const zmq::error_t&) {
    }
    // Without the stop message the thread would poll forever: ending the context's blocking calls
    // makes its poll fail with ETERM, on which it ends.
    if (!told)
        m_context.shutdown();
    if (m_thread.joinable())
        m_thread.join();
}

void ZMQMessageRouter::run()
{
    zmq::pollitem_t items[4] = {
        {m_frontEnd.socket().handle(), 0, ZMQ_POLLIN, 0},
        {m_backEnd.socket().handle(), 0, ZMQ_POLLIN, 0},
        {m_control.handle(), 0, ZMQ_POLLIN, 0},
        {m_backEndEvents.handle(), 0, ZMQ_POLLIN, 0},
    };
    for (;;) {
        long timeoutMs = -1;
        if (m_renewBackEndAt) {
            const auto left = *m_renewBackEndAt - std::chrono::steady_clock::now();
            timeoutMs = std::max(0L, static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        }
        if (zmq_poll(items, 4, timeoutMs) < 0) {
            const int error = zmq_errno();
            if (error == ETERM)
                return;
            std::fprintf(stderr, "%s\n", zmq_strerror(error));
            continue;
        }
        if (items[2].revents & ZMQ_POLLIN)
            return;
        try {
            if (items[3].revents & ZMQ_POLLIN)
                watchBackEnd();
            if (m_renewBackEndAt && std::chrono::steady_clock::now() >= *m_renewBackEndAt)
                renewBackEnd();
        } catch (const zmq::error_t& error) {
            if (error.num() == ETERM)
                return;
            std::fprintf(stderr, "%s\n", error.what());
        }
        for (int i = 0; i < 2; ++i) {
            if (items[i].revents & ZMQ_POLLIN) {
                try {
                    forward(m_routes[i]);
                } catch (const zmq::error_t& error) {
                    if (error.num() == ETERM)
                        return;
                    std::fprintf(stderr, "%s\n", error.what());
                }
            } else if (items[i].revents & ZMQ_POLLERR) {
                std::fprintf(stderr, "ZMQMessenger::receive(): Socket error.\n");
            }
        }
    }
}

void ZMQMessageRouter::watchBackEnd()
{
    // Each event is two frames: the event number (16 bits) with its value, then the endpoint.
    for (;;) {
        zmq::message_t frame;
        if (!m_backEndEvents.recv(frame, zmq::recv_flags::dontwait))
            return;
        std::uint16_t event = 0;
        if (frame.size() >= sizeof event)
            std::memcpy(&event, frame.data(), sizeof event);
        while (frame.more() && m_backEndEvents.recv(frame, zmq::recv_flags::dontwait)) {
        }
        if (event == ZMQ_EVENT_CONNECT_RETRIED) {
            // ZeroMQ reconnects by itself (the daemon went away): what is queued for it stays queued.
            m_renewBackEndAt.reset();
        } else if (!m_renewBackEndAt) {
            // A lost connection that ZeroMQ does not try again announces no retry right after.
            m_renewBackEndAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        }
    }
}

void ZMQMessageRouter::renewBackEnd()
{
    m_renewBackEndAt.reset();
    const std::string endpoint = m_backEnd.endpoint();
    try {
        m_backEnd.socket().disconnect(endpoint);
    } catch (const zmq::error_t&) {
        // Already given up by ZeroMQ.
    }
    m_backEnd.socket().connect(endpoint);
}

void ZMQMessageRouter::forward(Route& route)
{
    for (;;) {
        zmq::message_t frame;
        if (!route.source->socket().recv(frame, zmq::recv_flags::dontwait))
            return;
        const bool last = !frame.more();
        if (route.state == 0) {
            if (frame.size() == 0)
                route.state = 1;
            else
                route.envelope.push_back(std::move(frame));
        } else if (++route.framesAfterDelimiter == 1) {
            route.body = std::move(frame);
        }
        if (!last)
            continue;
        // A message is routing frames, one empty delimiter and exactly one body. Anything else is
        // dropped whole here, so that its frames never run on into the next message.
        if (route.state == 1 && route.framesAfterDelimiter == 1) {
            flush(route);
        } else {
            std::fprintf(stderr, "ZMQMessageRouter: dropped a malformed message (%s)\n",
                route.state == 0 ? "no delimiter" : route.framesAfterDelimiter == 0 ? "no body"
                                                                                    : "surplus frames");
            reset(route);
        }
    }
}

void ZMQMessageRouter::flush(Route& route)
{
    try {
        while (!route.envelope.empty()) {
            route.target->send(route.envelope.front(), true);
            route.envelope.pop_front();
        }
        zmq::message_t delimiter;
        route.target->send(delimiter, true);
        route.target->send(route.body, false);
    } catch (const CommunicationException&) {
        // A partly sent message cannot be taken back; what is left of it goes.
    }
    reset(route);
}

void ZMQMessageRouter::reset(Route& route)
{
    route.envelope.clear();
    route.body = zmq::message_t();
    route.state = 0;
    route.framesAfterDelimiter = 0;
}

} // namespace ploom::messenger
