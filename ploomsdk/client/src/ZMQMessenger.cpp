#include "ploom/messenger/ZMQMessenger.h"

#include "ploom/messenger/PLOOMMessengerException.h"

#include <cerrno>

namespace ploom::messenger {

zmq::message_t ZMQMessenger::serialize(const PloomMessage& message)
{
    zmq::message_t frame(message.ByteSizeLong());
    if (!message.SerializeToArray(frame.data(), static_cast<int>(frame.size())))
        throw CommunicationException("ZMQMessenger::serialize(): Message to be send could not be created.");
    return frame;
}

PloomMessage ZMQMessenger::deserialize(const zmq::message_t& frame)
{
    PloomMessage message;
    if (frame.size() > static_cast<std::size_t>(INT32_MAX)
        || !message.ParseFromArray(frame.data(), static_cast<int>(frame.size())))
        throw CommunicationException("ZMQMessenger::deserialize(): Incoming message is corrupt.");
    return message;
}

zmq::message_t ZMQMessenger::receive(zmq::socket_t& socket, int timeoutMs)
{
    try {
        // A receive bounded by the socket's own time-out waits exactly as long as a poll for
        // readability followed by a receive, without asking the socket for its state before and
        // after the wait (several system calls each, on every request).
        socket.set(zmq::sockopt::rcvtimeo, timeoutMs);
        zmq::message_t frame;
        if (zmq_msg_recv(frame.handle(), socket.handle(), 0) >= 0)
            return frame;
        const int error = zmq_errno();
        if (error == EAGAIN) {
            // Nothing arrived within the time-out.
            throw TimeoutException("ZMQMessenger::receive() calling zmq::poll(): " + zmqErrorText(EAGAIN));
        }
        throw CommunicationException("ZMQMessenger::receive(): " + zmqErrorText(error));
    } catch (const zmq::error_t& error) {
        throw CommunicationException("ZMQMessenger::receive(): " + zmqErrorText(error.num()));
    }
}

PloomMessage ZMQMessenger::request(const PloomMessage& message, const ConnectionFactory& factory,
    zmq::context_t& context, int timeoutMs, const TimeoutAction& timeoutAction, int retryTimeoutMs)
{
    const std::shared_ptr<IConnection> connection = factory ? factory(context) : nullptr;
    if (!connection)
        throw CommunicationException("ZMQMessenger::request() invalid connection");
    zmq::message_t frame = serialize(message);
    connection->send(frame, false);
    try {
        return deserialize(connection->receive(timeoutMs));
    } catch (const TimeoutException&) {
        if (!timeoutAction || !timeoutAction())
            throw;
    }
    return deserialize(connection->receive(retryTimeoutMs));
}

} // namespace ploom::messenger
