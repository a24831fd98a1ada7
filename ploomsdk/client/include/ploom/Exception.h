#pragma once

#include <exception>
#include <string>

namespace ploom {

// Every failure a caller of the toolkit daemon client sees is of this type or derives from it
// (apart from ZeroMQ and memory errors, which pass unchanged). The text begins with the name of
// the reporting function and never holds a user name or password.
class Exception : public std::exception {
public:
    explicit Exception(std::string message)
        : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// The daemon's user is not signed in, or signing in failed.
class NotLoggedInException : public Exception {
public:
    using Exception::Exception;
};

} // namespace ploom
