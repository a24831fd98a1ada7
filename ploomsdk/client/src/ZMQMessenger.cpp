/*
 * Carries one protobuf request and its reply over ZeroMQ. The request becomes a single frame, goes
 * out on a connection obtained from the caller's factory, and the reply frame is parsed back into
 * a PloomMessage. Failures leave as exceptions, and the split between TimeoutException and
 * CommunicationException decides whether a second wait is possible.
 */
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
    // The size is tested first because ParseFromArray takes an int, and a larger frame would be
    // narrowed to a wrong length.
    if (frame.size() > static_cast<std::size_t>(INT32_MAX)
        || !message.ParseFromArray(frame.data(), static_cast<int>(frame.size())))
        throw CommunicationException("ZMQMessenger::deserialize(): Incoming message is corrupt.");
    return message;
}

zmq::message_t ZMQMessenger::receive(zmq::socket_t& socket, int timeoutMs)
{
    try {
        zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
        const int count = zmq_poll(&item, 1, timeoutMs);
        if (count < 0)
            throw CommunicationException("ZMQMessenger::receive(): " + zmqErrorText(zmq_errno()));
        if (count == 0) {
            // errno says nothing after a poll that simply found nothing: this is the time-out.
            throw TimeoutException("ZMQMessenger::receive() calling zmq::poll(): " + zmqErrorText(EAGAIN));
        }
        if (item.revents & ZMQ_POLLIN) {
            zmq::message_t frame;
            if (zmq_msg_recv(frame.handle(), socket.handle(), 0) < 0) {
                const int error = zmq_errno();
                // The poll has already reported input, so EAGAIN here is not its time-out. It
                // leaves as a CommunicationException, which request() does not retry.
                if (error == EAGAIN)
                    throw CommunicationException("ZMQMessenger::receive(): No Message was received.");
                throw CommunicationException("ZMQMessenger::receive(): " + zmqErrorText(error));
            }
            return frame;
        }
        if (item.revents & ZMQ_POLLERR)
            throw CommunicationException("ZMQMessenger::receive(): Socket error.");
        throw CommunicationException("ZMQMessenger::receive(): Unexpected poll item.");
    } catch (const zmq::error_t& error) {
        throw CommunicationException("ZMQMessenger::receive(): " + zmqErrorText(error.num()));
    }
}

PloomMessage ZMQMessenger::request(const PloomMessage& message, const ConnectionFactory& factory,
    zmq::context_t& context, int timeoutMs, const TimeoutAction& timeoutAction, int retryTimeoutMs)
{
    // An empty factory and one that returns null fail alike, before anything is serialised.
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
    // The action returned true, so the same connection is waited on once more. The message is not
    // sent again, and a time-out here goes to the caller.
    return deserialize(connection->receive(retryTimeoutMs));
}

} // namespace ploom::messenger
