#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <openssl/ssl.h>

#include <oslayer/HostPath.h>
#include <testsupport/TestPki.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace transfers_test {

using zel::test::TestPki;

// A peer listening on 127.0.0.1 (a free port), one thread per connection, keeping the request
// heads it received. Subclasses call start() in their constructor and stop() in their destructor.
class LoopbackPeer {
public:
    virtual ~LoopbackPeer() = default;
    int port() const { return m_port; }
    std::vector<std::string> heads() const;

protected:
    void start();
    void stop();
    void remember(const std::string& head);
    void track(int fd, bool add);
    virtual void serve(int fd) = 0;

private:
    void run();
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor{m_io};
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_heads;
    std::vector<int> m_open;
    bool m_stopping = false;
    std::thread m_thread;
    std::vector<std::thread> m_connections;
};

// A loopback HTTP peer (plain, or TLS with the test certificate) answering each connection's
// first request head with what the handler returns (raw bytes, head and body), then closing. An
// empty answer leaves the request unanswered until stop.
class ScriptedServer : public LoopbackPeer {
public:
    using Handler = std::function<std::string(const std::string& head)>;
    explicit ScriptedServer(Handler handler, const TestPki* tls = nullptr);
    ~ScriptedServer() override;
    std::string url(const std::string& path) const;

private:
    void serve(int fd) override;
    Handler m_handler;
    SSL_CTX* m_tls = nullptr;
};

// A loopback proxy: CONNECT tunnels and absolute-form requests, forwarding to 127.0.0.1 only.
// With credentials set it answers 407 to requests without the matching Proxy-Authorization.
// `refuse` answers every CONNECT with 403.
class TestProxy : public LoopbackPeer {
public:
    explicit TestProxy(std::string credentials = {}, bool refuse = false);
    ~TestProxy() override;

private:
    void serve(int fd) override;
    std::string m_expected;
    bool m_refuse;
};

// Reads a request or answer head (up to the empty line) from a descriptor; empty on failure.
std::string readHead(int fd, std::string& rest);
bool writeAll(int fd, const std::string& data);
std::string base64(const std::string& plain);
// Reproducible bytes that no compression or pattern check can mistake for others.
std::string randomBytes(std::size_t size, unsigned seed = 7);

} // namespace transfers_test
