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
    // One poll serves both directions, the control socket and the back end's events. It waits on
    // the sockets' own signalling descriptors, which ZeroMQ raises once when something new arrives
    // (edge-triggered): a socket is read until it has nothing left before the thread sleeps, and
    // read again after anything else was done on it (a send there may take in its new arrival's
    // notice). Polling the sockets themselves would ask each of them for its state twice per poll,
    // several system calls each, and the router thread is the one every request passes through.
    zmq::pollitem_t items[4] = {};
    try {
        zmq::socket_t* sockets[4] = {&m_frontEnd.socket(), &m_backEnd.socket(), &m_control, &m_backEndEvents};
        for (int i = 0; i < 4; ++i) {
            items[i].fd = sockets[i]->get(zmq::sockopt::fd);
            items[i].events = ZMQ_POLLIN;
        }
    } catch (const zmq::error_t& error) {
        if (error.num() == ETERM)
            return;
        throw;
    }
    // Whatever came before the thread ran has raised no new signal: everything is looked at once.
    bool drain[2] = {true, true};
    bool controlSignalled = true;
    bool eventsSignalled = true;
    for (;;) {
        try {
            if (controlSignalled && (m_control.get(zmq::sockopt::events) & ZMQ_POLLIN))
                return;
            if (eventsSignalled)
                watchBackEnd();
            if (m_renewBackEndAt && std::chrono::steady_clock::now() >= *m_renewBackEndAt) {
                renewBackEnd();
                drain[1] = true;
            }
        } catch (const zmq::error_t& error) {
            if (error.num() == ETERM)
                return;
            std::fprintf(stderr, "%s\n", error.what());
        }
        // Forwarding on one route sends on the other route's source.
        while (drain[0] || drain[1]) {
            for (int i = 0; i < 2; ++i) {
                if (!drain[i])
                    continue;
                drain[i] = false;
                try {
                    if (forward(m_routes[i]))
                        drain[1 - i] = true;
                } catch (const zmq::error_t& error) {
                    if (error.num() == ETERM)
                        return;
                    std::fprintf(stderr, "%s\n", error.what());
                    drain[1 - i] = true;
                }
            }
        }
        long timeoutMs = -1;
        if (m_renewBackEndAt) {
            const auto left = *m_renewBackEndAt - std::chrono::steady_clock::now();
            timeoutMs = std::max(0L, static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        }
        for (zmq::pollitem_t& item : items)
            item.revents = 0;
        if (zmq_poll(items, 4, timeoutMs) < 0) {
            const int error = zmq_errno();
            if (error == ETERM)
                return;
            std::fprintf(stderr, "%s\n", zmq_strerror(error));
        }
        for (int i = 0; i < 2; ++i) {
            drain[i] = (items[i].revents & ZMQ_POLLIN) != 0;
            if (items[i].revents & ZMQ_POLLERR)
                std::fprintf(stderr, "ZMQMessenger::receive(): Socket error.\n");
        }
        controlSignalled = (items[2].revents & ZMQ_POLLIN) != 0;
        eventsSignalled = (items[3].revents & ZMQ_POLLIN) != 0;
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

bool ZMQMessageRouter::forward(Route& route)
{
    bool sent = false;
    for (;;) {
        zmq::message_t frame;
        if (!route.source->socket().recv(frame, zmq::recv_flags::dontwait))
            return sent;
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
            sent = true;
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
