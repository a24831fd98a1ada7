/*
 * Wraps IPv4 TCP sockets and reports failures as Windows-style error numbers instead of errno.
 * Functions either return the error, with 0 for success, or return a value and set lastError. A
 * server creates, binds, listens and accepts; a client creates and connects, and both stay on the
 * loopback address. waitSockets tells which of several sockets can go on.
 */
#include "oslayer/TcpSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zel::os {

namespace {

int windowsError(int error)
{
    switch (error) {
    case 0: return 0;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have the same value, as on Linux, a second case label would not compile.
    case EWOULDBLOCK:
#endif
        return socketWouldBlock;
    case EINPROGRESS: return socketInProgress;
    case EINTR: return socketInterrupted;
    case ECONNRESET: return socketConnectionReset;
    default: return 10000 + error;
    }
}

int setOption(SocketHandle handle, int level, int name)
{
    int on = 1;
    return ::setsockopt(handle, level, name, &on, sizeof on) == 0 ? 0 : windowsError(errno);
}

} // namespace

SocketHandle createTcpSocket(int& lastError)
{
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    lastError = handle < 0 ? windowsError(errno) : 0;
    return handle < 0 ? invalidSocket : handle;
}

void closeSocket(SocketHandle handle)
{
    if (handle != invalidSocket)
        ::close(handle);
}

// Reads the flags first, so that the others set on the descriptor survive.
int setSocketNonBlocking(SocketHandle handle)
{
    const int flags = ::fcntl(handle, F_GETFL, 0);
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags | O_NONBLOCK) < 0)
        return windowsError(errno);
    return 0;
}

// Lets a restarted server bind its port while old connections still linger in TIME_WAIT.
int setSocketReuseAddress(SocketHandle handle) { return setOption(handle, SOL_SOCKET, SO_REUSEADDR); }

// Turns off Nagle's algorithm, so small writes do not wait for earlier data to be acknowledged.
int setSocketNoDelay(SocketHandle handle) { return setOption(handle, IPPROTO_TCP, TCP_NODELAY); }

// With port 0 the kernel picks a free port, which socketLocalPort then tells.
int bindLoopback(SocketHandle handle, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0
                                                                                            : windowsError(errno);
}

int listenSocket(SocketHandle handle, int backlog)
{
    return ::listen(handle, backlog) == 0 ? 0 : windowsError(errno);
}

// 0 stands for failure and also for a socket that has no port yet.
std::uint16_t socketLocalPort(SocketHandle handle)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// On a non-blocking socket this normally returns socketInProgress, and the caller has to wait for
// writability itself.
int connectLoopback(SocketHandle handle, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 0;
    // Calling connect again after EINTR would report that an attempt is already under way, not its
    // outcome.
    if (errno != EINTR)
        return windowsError(errno);
    // A signal came while the connection was being made; it goes on being made: wait for its end.
    pollfd wanted{handle, POLLOUT, 0};
    while (::poll(&wanted, 1, -1) < 0)
        if (errno != EINTR)
            return windowsError(errno);
    // Writability only says that the attempt has ended; a refused connection looks the same.
    // SO_ERROR holds the actual result.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return windowsError(errno);
    return error == 0 ? 0 : windowsError(error);
}

// The peer reads an end of stream, while this side can still receive.
int shutdownSocketSend(SocketHandle handle) { return ::shutdown(handle, SHUT_WR) == 0 ? 0 : windowsError(errno); }

// Retries when a signal interrupts the wait. On Linux the new socket does not inherit non-blocking
// mode from the listener, so the caller must set it if wanted.
SocketHandle acceptSocket(SocketHandle listener, int& lastError)
{
    int handle;
    do
        handle = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    while (handle < 0 && errno == EINTR);
    lastError = handle < 0 ? windowsError(errno) : 0;
    return handle < 0 ? invalidSocket : handle;
}

// A result of 0 with no error means that the peer has finished sending, given a length above 0; -1
// means that lastError holds the reason.
long receiveSocket(SocketHandle handle, void* buffer, std::size_t length, int& lastError)
{
    const ssize_t count = ::recv(handle, buffer, length, 0);
    lastError = count < 0 ? windowsError(errno) : 0;
    return static_cast<long>(count);
}

// MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end the
// process. Fewer bytes than length may be taken, and the caller must send the rest.
long sendSocket(SocketHandle handle, const void* data, std::size_t length, int& lastError)
{
    const ssize_t count = ::send(handle, data, length, MSG_NOSIGNAL);
    lastError = count < 0 ? windowsError(errno) : 0;
    return static_cast<long>(count);
}

// Returns the number of sockets with events, 0 on timeout or an interrupting signal, and -1 on
// failure. The readable and writable flags are rewritten only when poll itself succeeds, so do not
// rely on them after an interruption or failure.
int waitSockets(std::vector<SocketInterest>& interests, int timeoutMs)
{
    // poll rather than select: handles above FD_SETSIZE must not overrun a descriptor set.
    std::vector<pollfd> polled(interests.size());
    for (std::size_t i = 0; i < interests.size(); ++i) {
        polled[i].fd = interests[i].handle;
        polled[i].events = static_cast<short>((interests[i].read ? POLLIN : 0) | (interests[i].write ? POLLOUT : 0));
    }
    const int ready = ::poll(polled.data(), polled.size(), timeoutMs < 0 ? -1 : timeoutMs);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    for (std::size_t i = 0; i < interests.size(); ++i) {
        const short got = polled[i].revents;
        // An error or hang-up shows as readiness, so the owner's next call finds out what happened.
        const bool trouble = (got & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        // Trouble is shown only in the directions asked for. An entry that asked for neither gets
        // no flag, although poll still counts it as ready.
        interests[i].readable = interests[i].read && ((got & POLLIN) || trouble);
        interests[i].writable = interests[i].write && ((got & POLLOUT) || trouble);
    }
    return ready;
}

} // namespace zel::os
