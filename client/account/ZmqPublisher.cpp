#include "ZmqPublisher.h"

#include <QByteArray>
#include <QtGlobal>

namespace zel::cloud::client {

std::string ZmqPublisher::configuredAddress()
{
    if (!qEnvironmentVariableIsSet(portVariable))
        return defaultAddress;
    const QByteArray value = qgetenv(portVariable);
    bool ok = false;
    const int port = value.toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        qWarning("%s is not a port: %s; the notifications go to %s", portVariable, value.constData(), defaultAddress);
        return defaultAddress;
    }
    return "tcp://127.0.0.1:" + std::to_string(port);
}

ZmqPublisher::ZmqPublisher(const std::string& address)
    : m_context(1)
    , m_socket(m_context, zmq::socket_type::pub)
{
    try {
        m_socket.bind(address);
        m_bound = true;
    } catch (const zmq::error_t& e) {
        // Another program (often a second client) holds the port; the client runs on without it.
        qWarning("Local notification publisher could not bind %s: %s", address.c_str(), e.what());
    }
}

ZmqPublisher::~ZmqPublisher()
{
    m_socket.close();
    m_context.close();
}

std::string ZmqPublisher::endpoint() const
{
    return m_bound ? m_socket.get(zmq::sockopt::last_endpoint) : std::string();
}

void ZmqPublisher::send(const std::string& message)
{
    if (!m_bound)
        return;
    try {
        (void)m_socket.send(zmq::buffer(message), zmq::send_flags::none);
    } catch (const zmq::error_t&) {
        // Nobody is owed this message; a lost notification is not an error of the client.
    }
}

} // namespace zel::cloud::client
