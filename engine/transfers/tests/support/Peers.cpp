/*
 * Runs small HTTP peers on loopback sockets with blocking calls and one thread per connection. An
 * accept thread hands each connection to the subclass's serve and closes the descriptor once that
 * returns. The recorded heads, the open descriptors and the stop flag share one mutex, and the
 * descriptor list is how stop reaches threads blocked in a read. ScriptedServer answers from a
 * handler, while TestProxy checks the head, connects onward and copies bytes both ways.
 */
#include "support/Peers.h"

#include <openssl/evp.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <random>

namespace transfers_test {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

int listenOnLoopback(tcp::acceptor& acceptor)
{
    // Port 0 makes the system pick a free port, so the real number can be read back only after the
    // bind.
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
    acceptor.open(endpoint.protocol());
    acceptor.bind(endpoint);
    acceptor.listen();
    return acceptor.local_endpoint().port();
}

int connectLoopback(int port)
{
    asio::io_context io;
    tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)), error);
    // release detaches the descriptor from the socket object, which would otherwise close it on
    // return; the caller now has to close it.
    return error ? -1 : socket.release();
}

} // namespace

std::string randomBytes(std::size_t size, unsigned seed)
{
    // The standard fixes this generator's sequence, so equal seeds give equal bytes, and a shorter
    // result is a prefix of a longer one.
    std::mt19937 generator(seed);
    std::string data(size, '\0');
    for (auto& c : data)
        c = static_cast<char>(generator());
    return data;
}

// Begins with what an earlier call left in rest and puts there whatever was read past the empty
// line: a head followed by "abc" returns the head and leaves "abc". If the stream ends first, the
// partial head is dropped.
std::string readHead(int fd, std::string& rest)
{
    std::string data = rest;
    rest.clear();
    char buffer[4096];
    while (data.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return {};
        data.append(buffer, static_cast<std::size_t>(got));
    }
    const auto end = data.find("\r\n\r\n") + 4;
    rest = data.substr(end);
    return data.substr(0, end);
}

bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return; without it SIGPIPE could end the whole test process.
        const ssize_t wrote = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

std::string base64(const std::string& plain)
{
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock appends. Five bytes reserve 4 * 2 + 1 = 9, and the resize to the returned 8
    // drops the NUL.
    std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
    encoded.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
        reinterpret_cast<const unsigned char*>(plain.data()),
        static_cast<int>(plain.size()))));
    return encoded;
}

std::vector<std::string> LoopbackPeer::heads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heads;
}

void LoopbackPeer::remember(const std::string& head)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_heads.push_back(head);
}

// Remembers an open descriptor so that stop can wake the thread blocked on it.
void LoopbackPeer::track(int fd, bool add)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (add)
        m_open.push_back(fd);
    else {
        // Removing and closing happen under one lock. The system may reuse a closed number at
        // once, and stop would then shut down an unrelated descriptor still on the list.
        m_open.erase(std::remove(m_open.begin(), m_open.end(), fd), m_open.end());
        ::close(fd);
    }
}

void LoopbackPeer::start()
{
    m_port = listenOnLoopback(m_acceptor);
    m_thread = std::thread([this] { run(); });
}

// Belongs in the subclass's destructor, because the threads call the virtual serve and use
// subclass members until they are joined here.
void LoopbackPeer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        ::shutdown(m_acceptor.native_handle(), SHUT_RDWR);
        // Shutdown wakes a blocked read but leaves the descriptor open; closing stays with the
        // connection's own thread.
        for (int fd : m_open)
            ::shutdown(fd, SHUT_RDWR);
    }
    // The mutex is free again by now, since finishing threads need it in track. The accept thread
    // is joined first: it alone adds to m_connections, so the loop below sees a list that no
    // longer changes.
    m_thread.join();
    for (auto& connection : m_connections)
        connection.join();
}

void LoopbackPeer::run()
{
    for (;;) {
        const int fd = ::accept(m_acceptor.native_handle(), nullptr, nullptr);
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is read under the mutex that stop holds while setting it, so a connection
        // accepted during a stop is closed here and not added after the shutdown loop has passed.
        if (fd < 0 || m_stopping) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        m_open.push_back(fd);
        m_connections.emplace_back([this, fd] {
            serve(fd);
            track(fd, false);
        });
    }
}

ScriptedServer::ScriptedServer(Handler handler, const TestPki* tls)
    : m_handler(std::move(handler))
{
    if (tls) {
        m_tls = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(m_tls, tls->certificateFile.c_str());
        SSL_CTX_use_PrivateKey_file(m_tls, tls->keyFile.c_str(), SSL_FILETYPE_PEM);
    }
    // Comes last because a connection may call serve at once, which reads the handler and the TLS
    // context.
    start();
}

ScriptedServer::~ScriptedServer()
{
    // Joins the connection threads before the context they create their sessions from is released.
    stop();
    if (m_tls)
        SSL_CTX_free(m_tls);
}

std::string ScriptedServer::url(const std::string& path) const
{
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) + path;
}

void ScriptedServer::serve(int fd)
{
    SSL* ssl = nullptr;
    if (m_tls) {
        ssl = SSL_new(m_tls);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            return;
        }
    }
    std::string data;
    char buffer[4096];
    while (data.find("\r\n\r\n") == std::string::npos) {
        const int got = ssl ? SSL_read(ssl, buffer, sizeof buffer) : static_cast<int>(::read(fd, buffer, sizeof buffer));
        if (got <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    const auto end = data.find("\r\n\r\n");
    // A connection that ended before the empty line is neither recorded nor shown to the handler.
    if (end != std::string::npos) {
        const std::string head = data.substr(0, end + 4);
        remember(head);
        const std::string answer = m_handler(head);
        if (answer.empty()) {
            // Holds the connection open and discards input until the client closes or stop shuts
            // the socket down.
            char byte;
            while (::read(fd, &byte, 1) > 0) {
            }
        } else if (ssl)
            SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
        else
            writeAll(fd, answer);
    }
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
}

// Empty credentials switch the check off. Otherwise they are "user:password" text: "a:b" is
// expected as "Basic YTpi".
TestProxy::TestProxy(std::string credentials, bool refuse)
    : m_expected(credentials.empty() ? std::string() : "Basic " + base64(credentials))
    , m_refuse(refuse)
{
    start();
}

TestProxy::~TestProxy()
{
    stop();
}

void TestProxy::serve(int fd)
{
    std::string rest;
    const std::string head = readHead(fd, rest);
    if (head.empty())
        return;
    // Recorded before any check, so requests that get refused show up in heads too.
    remember(head);
    if (!m_expected.empty() && head.find("Proxy-Authorization: " + m_expected + "\r\n") == std::string::npos) {
        writeAll(fd, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
                     "Content-Length: 0\r\n\r\n");
        return;
    }
    const bool tunnel = head.rfind("CONNECT ", 0) == 0;
    if (tunnel && m_refuse) {
        writeAll(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // Target port: "CONNECT 127.0.0.1:P" or "GET http://127.0.0.1:P/..."; anything else is refused.
    const std::string prefix = tunnel ? "CONNECT 127.0.0.1:" : head.substr(0, head.find(' ')) + " http://127.0.0.1:";
    if (head.rfind(prefix, 0) != 0) {
        writeAll(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    const int port = std::atoi(head.c_str() + prefix.size());
    const int upstream = connectLoopback(port);
    if (upstream < 0) {
        writeAll(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // Listed so that stop can also wake a read on the upstream side.
    track(upstream, true);
    if (tunnel)
        writeAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n");
    else {
        // Origin form for the server; the proxy's own header stays here.
        std::string forwarded = head.substr(0, head.find(' ') + 1);
        const std::size_t pathStart = head.find('/', prefix.size());
        std::string remainder = head.substr(pathStart);
        const auto authorization = remainder.find("Proxy-Authorization:");
        if (authorization != std::string::npos)
            remainder.erase(authorization, remainder.find("\r\n", authorization) + 2 - authorization);
        writeAll(upstream, forwarded + remainder);
    }
    if (!rest.empty())
        writeAll(upstream, rest);
    // Each direction needs its own blocking loop. Whichever ends first shuts down the other's
    // source, so both finish and the join below returns.
    std::thread back([fd, upstream] {
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(upstream, buffer, sizeof buffer)) > 0)
            if (!writeAll(fd, std::string(buffer, static_cast<std::size_t>(got))))
                break;
        ::shutdown(fd, SHUT_RDWR);
    });
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        if (!writeAll(upstream, std::string(buffer, static_cast<std::size_t>(got))))
            break;
    ::shutdown(upstream, SHUT_RDWR);
    back.join();
    // Closes upstream only after the join, as the other thread reads from it until then.
    track(upstream, false);
}

} // namespace transfers_test
