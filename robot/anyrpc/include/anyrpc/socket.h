#pragma once

#include "oslayer/TcpSockets.h"

#include <cstddef>

namespace anyrpc {

class Socket {
public:
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    zel::os::SocketHandle handle() const { return handle_; }
    bool isValid() const { return handle_ != zel::os::invalidSocket; }
    // The last socket error, in Windows Sockets numbers (10035 would block, 10054 reset, ...).
    int getLastError() const { return lastError_; }
    void close();

protected:
    Socket() = default;
    zel::os::SocketHandle handle_ = zel::os::invalidSocket;
    int lastError_ = 0;
    int defaultTimeout_ = 0;
};

// A non-blocking IPv4 TCP socket. Receives and sends are one system call each (time-out 0).
class TcpSocket : public Socket {
public:
    // A fresh IPv4 stream socket.
    TcpSocket();
    // Takes over an accepted handle.
    explicit TcpSocket(zel::os::SocketHandle accepted);

    bool create();
    bool setNonBlocking();
    bool setReuseAddress();
    bool setNoDelay();
    bool bindLoopback(unsigned short port);
    bool listen(int backlog);
    unsigned short localPort() const;
    zel::os::SocketHandle accept();

    enum class Io {
        Done,
        NoData,
        EndOfInput,
        Failed
    };
    // Receives what is there into buffer (at most length bytes); received gets the count.
    Io receive(char* buffer, std::size_t length, std::size_t& received);
    // Sends what the socket takes now; sent gets the count. NoData when it takes nothing.
    Io send(const char* data, std::size_t length, std::size_t& sent);
};

} // namespace anyrpc
