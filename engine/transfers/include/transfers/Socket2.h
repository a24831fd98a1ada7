#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace ZEL::PX3 {

// One client connection: TCP, optionally TLS on top of it. Every operation blocks the calling
// thread for at most the time-out given at construction and answers a transfer code (0, or 101
// resolve, 102 connect, 103 TLS, 104 connection lost, 105 time-out). The certificate is always
// checked: against the system's CA store plus an optional extra PEM file, and against the host
// name (or address) the caller connected to. Not thread-safe; one owner at a time.
class Socket2 {
public:
    explicit Socket2(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    ~Socket2();
    Socket2(const Socket2&) = delete;
    Socket2& operator=(const Socket2&) = delete;

    int connect(const std::string& host, std::uint16_t port);
    // Starts TLS over the open connection, sending `serverName` as SNI (not for addresses). The
    // certificate must name `serverName` and chain to the system store or to `extraCaFile` (a PEM
    // file, platform path).
    int startTls(const std::string& serverName, const std::string& extraCaFile = {});
    int write(const std::string& data);
    // Reads what is there (at most `capacity`); `got` 0 means the peer closed the connection.
    int read(char* buffer, std::size_t capacity, std::size_t& got);
    void close();
    bool isOpen() const;
    bool isTls() const { return static_cast<bool>(m_tls); }

private:
    template <typename Start>
    int await(Start start, int failure, std::size_t* transferred = nullptr);

    std::chrono::milliseconds m_timeout;
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::socket m_socket;
    std::unique_ptr<boost::asio::ssl::context> m_context;
    std::unique_ptr<boost::asio::ssl::stream<boost::asio::ip::tcp::socket&>> m_tls;
};

} // namespace ZEL::PX3
