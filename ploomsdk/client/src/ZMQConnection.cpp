/*
 * Wraps one ZeroMQ socket, connected or bound according to its type, and reports failed sends as
 * messenger exceptions. Receiving is left to ZMQMessenger::receive(), which applies the time-out.
 */
#include "ploom/messenger/ZMQConnection.h"

#include "ploom/messenger/PLOOMMessengerException.h"
#include "ploom/messenger/ZMQMessenger.h"

#include <cerrno>
#include <stdexcept>

namespace ploom::messenger {

std::string zmqErrorText(int errorNumber)
{
    return std::string("ZMQ ERROR: ") + zmq_strerror(errorNumber);
}

ZMQConnection::ZMQConnection(zmq::context_t& context, std::string endpoint, int type)
    : ZMQConnection(context, std::move(endpoint), type, Options{})
{
}

ZMQConnection::ZMQConnection(zmq::context_t& context, std::string endpoint, int type, const Options& options)
    : m_endpoint(std::move(endpoint))
    , m_socket(context, type)
{
    // Options are set before connect or bind, because ZeroMQ applies most of them only to
    // connections made afterwards.
    m_socket.set(zmq::sockopt::linger, 0);
    if (options.maxMessageSize >= 0)
        m_socket.set(zmq::sockopt::maxmsgsize, options.maxMessageSize);
    if (options.neverBlockOnSend)
        m_socket.set(zmq::sockopt::sndtimeo, 0);
    switch (type) {
    case ZMQ_REQ:
    case ZMQ_DEALER: m_socket.connect(m_endpoint); break;
    case ZMQ_ROUTER: m_socket.bind(m_endpoint); break;
    default: throw std::runtime_error("Unsupported socket type");
    }
}

std::string ZMQConnection::endpoint() const
{
    return m_endpoint;
}

zmq::message_t ZMQConnection::receive(int timeoutMs)
{
    return ZMQMessenger::receive(m_socket, timeoutMs);
}

void ZMQConnection::send(zmq::message_t& message, bool more)
{
    const int flags = more ? ZMQ_SNDMORE : 0;
    // The result is the number of bytes, so an empty delimiter frame succeeds with 0. On success
    // ZeroMQ takes over the content and leaves the message empty; on failure the caller still
    // holds it.
    if (zmq_msg_send(message.handle(), m_socket.handle(), flags) >= 0)
        return;
    const int error = zmq_errno();
    // With neverBlockOnSend, this is how a full queue or a missing peer shows up.
    if (error == EAGAIN)
        throw CommunicationException("ZMQConnection::send(): Message could not be sent.");
    throw CommunicationException("ZMQConnection::send(): " + zmqErrorText(error));
}

} // namespace ploom::messenger
