#pragma once

#include <exception>
#include <string>

namespace ploom::messenger {

// Failures of the messenger; the text names the failing step.
class PLOOMMessengerException : public std::exception {
public:
    explicit PLOOMMessengerException(std::string message)
        : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

class CommunicationException : public PLOOMMessengerException {
public:
    using PLOOMMessengerException::PLOOMMessengerException;
};

// No reply within the time-out.
class TimeoutException : public PLOOMMessengerException {
public:
    using PLOOMMessengerException::PLOOMMessengerException;
};

// "ZMQ ERROR: " and ZeroMQ's text for the error number.
std::string zmqErrorText(int errorNumber);

} // namespace ploom::messenger
