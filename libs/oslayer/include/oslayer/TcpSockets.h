#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zel::os {

// Thin non-blocking IPv4 TCP sockets (Windows Sockets 2). Errors are reported with the Windows
// Sockets numbers their callers compare against: 10035 would block, 10036 in progress, 4
// interrupted, 10054 reset by the peer; other failures give another non-zero number.
using SocketHandle = int;
constexpr SocketHandle invalidSocket = -1;

constexpr int socketWouldBlock = 10035;
constexpr int socketInProgress = 10036;
constexpr int socketInterrupted = 4;
constexpr int socketConnectionReset = 10054;

// socket(AF_INET, SOCK_STREAM, IPPROTO_TCP); invalidSocket on failure (error in lastError).
SocketHandle createTcpSocket(int& lastError);
// closesocket; an invalid handle is ignored.
void closeSocket(SocketHandle handle);

// ioctlsocket(FIONBIO), setsockopt(SO_REUSEADDR), setsockopt(TCP_NODELAY). 0 or the error.
int setSocketNonBlocking(SocketHandle handle);
int setSocketReuseAddress(SocketHandle handle);
int setSocketNoDelay(SocketHandle handle);

// bind to 127.0.0.1:port (0 picks a free port), then listen. 0 or the error.
int bindLoopback(SocketHandle handle, std::uint16_t port);
int listenSocket(SocketHandle handle, int backlog);
// getsockname: the bound port, 0 when unknown.
std::uint16_t socketLocalPort(SocketHandle handle);

// connect to 127.0.0.1:port (blocking unless the socket is non-blocking). 0 or the error.
int connectLoopback(SocketHandle handle, std::uint16_t port);
// shutdown(SD_SEND): the peer reads the end of the stream; receiving goes on. 0 or the error.
int shutdownSocketSend(SocketHandle handle);

// accept; invalidSocket (error in lastError) when nothing is pending or it fails.
SocketHandle acceptSocket(SocketHandle listener, int& lastError);

// recv / send of one call. The result is the byte count (0 from recv: the peer closed), or -1
// with lastError set. A send to a closed peer never raises a signal.
long receiveSocket(SocketHandle handle, void* buffer, std::size_t length, int& lastError);
long sendSocket(SocketHandle handle, const void* data, std::size_t length, int& lastError);

// select over read and write interests. timeoutMs < 0 waits without limit. Returns the number of
// ready sockets, 0 on time-out, -1 on failure; readable / writable are filled per entry.
struct SocketInterest {
    SocketHandle handle = invalidSocket;
    bool read = false;
    bool write = false;
    bool readable = false;
    bool writable = false;
};
int waitSockets(std::vector<SocketInterest>& interests, int timeoutMs);

} // namespace zel::os
