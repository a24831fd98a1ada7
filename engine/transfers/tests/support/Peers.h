#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <openssl/ssl.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace transfers_test {

// A test CA and a certificate for 127.0.0.1 (and no other name) signed by it, made with the
// openssl tool in the test's own system root.
struct TestPki {
    std::string folder;
    std::string caFile;
    std::string certificateFile;
    std::string keyFile;
    bool ok = false;
    TestPki();
};

// A loopback HTTP peer (plain, or TLS with the test certificate) answering each connection's
// first request head with what the handler returns (raw bytes, head and body), then closing. An
// empty answer leaves the request unanswered until stop. Keeps the heads it received.
class ScriptedServer {
public:
    using Handler = std::function<std::string(const std::string& head)>;
    explicit ScriptedServer(Handler handler, const TestPki* tls = nullptr);
    ~ScriptedServer();
    int port() const { return m_port; }
    std::string url(const std::string& path) const;
    std::vector<std::string> heads() const;

private:
    void run();
    void serve(int fd);
    Handler m_handler;
    SSL_CTX* m_tls = nullptr;
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_heads;
    std::vector<int> m_open;
    bool m_stopping = false;
    std::thread m_thread;
    std::vector<std::thread> m_connections;
};

// A loopback proxy: CONNECT tunnels and absolute-form requests, forwarding to 127.0.0.1 only.
// With credentials set it answers 407 to requests without the matching Proxy-Authorization.
// `refuse` answers every CONNECT with 403.
class TestProxy {
public:
    explicit TestProxy(std::string credentials = {}, bool refuse = false);
    ~TestProxy();
    int port() const { return m_port; }
    std::vector<std::string> heads() const;

private:
    void run();
    void serve(int fd);
    std::string m_expected;
    bool m_refuse;
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_heads;
    std::vector<int> m_open;
    bool m_stopping = false;
    std::thread m_thread;
    std::vector<std::thread> m_connections;
};

// Reads a request or answer head (up to the empty line) from a descriptor; empty on failure.
std::string readHead(int fd, std::string& rest);
bool writeAll(int fd, const std::string& data);
std::string base64(const std::string& plain);

} // namespace transfers_test
