/*
 * Wraps one operating system socket handle and turns the results of the os calls into booleans or
 * a small set of outcomes. The object owns its handle and closes it on destruction. Socket
 * options, bind, listen and the transfers leave their error code in lastError_; receive and send
 * then sort the result into done, no data or failed, with end of input as a further outcome of
 * receive.
 */
#include "anyrpc/socket.h"

namespace anyrpc {

namespace os = zel::os;

Socket::~Socket() { close(); }

void Socket::close()
{
    os::closeSocket(handle_);
    handle_ = os::invalidSocket;
}

TcpSocket::TcpSocket() { create(); }

TcpSocket::TcpSocket(os::SocketHandle accepted) { handle_ = accepted; }

bool TcpSocket::create()
{
    // Gives up the handle held so far, which would be lost once handle_ is overwritten.
    close();
    handle_ = os::createTcpSocket(lastError_);
    return isValid();
}

bool TcpSocket::setNonBlocking() { return (lastError_ = os::setSocketNonBlocking(handle_)) == 0; }
bool TcpSocket::setReuseAddress() { return (lastError_ = os::setSocketReuseAddress(handle_)) == 0; }
bool TcpSocket::setNoDelay() { return (lastError_ = os::setSocketNoDelay(handle_)) == 0; }
bool TcpSocket::bindLoopback(unsigned short port) { return (lastError_ = os::bindLoopback(handle_, port)) == 0; }
bool TcpSocket::listen(int backlog) { return (lastError_ = os::listenSocket(handle_, backlog)) == 0; }
unsigned short TcpSocket::localPort() const { return os::socketLocalPort(handle_); }

// Returns a bare handle that the caller has to close, for instance by passing it to the
// constructor that takes an accepted handle.
os::SocketHandle TcpSocket::accept() { return os::acceptSocket(handle_, lastError_); }

namespace {

bool isNoData(int error)
{
    return error == os::socketWouldBlock || error == os::socketInProgress || error == os::socketInterrupted
        || error == 11;
}

} // namespace

TcpSocket::Io TcpSocket::receive(char* buffer, std::size_t length, std::size_t& received)
{
    received = 0;
    const long count = os::receiveSocket(handle_, buffer, length, lastError_);
    if (count > 0) {
        received = static_cast<std::size_t>(count);
        return Io::Done;
    }
    // A count of zero is reported as end of input whatever lastError_ holds, and a reset
    // connection is treated the same way.
    if (count == 0 || lastError_ == os::socketConnectionReset)
        return Io::EndOfInput;
    return isNoData(lastError_) ? Io::NoData : Io::Failed;
}

TcpSocket::Io TcpSocket::send(const char* data, std::size_t length, std::size_t& sent)
{
    sent = 0;
    const long count = os::sendSocket(handle_, data, length, lastError_);
    if (count >= 0) {
        // This can be less than length, so the caller has to send the rest itself.
        sent = static_cast<std::size_t>(count);
        return Io::Done;
    }
    return isNoData(lastError_) ? Io::NoData : Io::Failed;
}

} // namespace anyrpc
