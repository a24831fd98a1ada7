/*
 * Gives asynchronous Asio sockets a blocking interface with a timeout, with optional TLS on top.
 * Every network step goes through await, which runs the private io_context until that one
 * operation ends. The order is connect, then optionally startTls, then write and read, which use
 * the TLS stream once it exists. A timeout closes the socket, after which calls report a lost
 * connection until connect is used again.
 */
#include "transfers/Socket2.h"

#include "transfers/ConnectionBase.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

#include <oslayer/HostPath.h>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace ZEL::PX3 {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

Socket2::Socket2(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
    , m_socket(m_io) {}

Socket2::~Socket2()
{
    close();
}

// Runs one asynchronous operation on the private context for at most the time-out; on time-out
// the socket is closed so that the operation ends before this returns.
template <typename Start>
int Socket2::await(Start start, int failure, std::size_t* transferred)
{
    // would_block serves as the mark for "not finished yet"; the completion handler overwrites it
    // with the real outcome.
    boost::system::error_code result = asio::error::would_block;
    std::size_t bytes = 0;
    start([&](const boost::system::error_code& error, std::size_t n) {
        result = error;
        bytes = n;
    });
    // A context whose previous run has finished stays stopped, so without this run_for would
    // return at once and look like a timeout.
    m_io.restart();
    m_io.run_for(m_timeout);
    if (result == asio::error::would_block) {
        boost::system::error_code ignored;
        m_socket.close(ignored);
        m_io.restart();
        // Runs the aborted operation's handler now. It refers to local variables of this call and
        // must not fire after the return.
        m_io.run();
        return ConnectionBase::TimedOut;
    }
    if (transferred)
        *transferred = bytes;
    if (!result)
        return 0;
    // Only reads pass a counter. For them the end of the stream is success with 0 bytes, while for
    // a handshake or a write it is a failure.
    if (result == asio::error::eof || result == asio::ssl::error::stream_truncated) {
        if (transferred)
            return 0;
    }
    return failure;
}

int Socket2::connect(const std::string& host, std::uint16_t port)
{
    close();
    tcp::resolver resolver(m_io);
    tcp::resolver::results_type endpoints;
    const int resolved = await(
        [&](auto done) {
            resolver.async_resolve(host, std::to_string(port),
                [&, done](const boost::system::error_code& error, tcp::resolver::results_type results) {
                    endpoints = std::move(results);
                    done(error, 0);
                });
        },
        ConnectionBase::HostNotResolved);
    // A lookup that takes too long is reported as an unresolved host and not as a general timeout.
    if (resolved == ConnectionBase::TimedOut) {
        resolver.cancel();
        return ConnectionBase::HostNotResolved;
    }
    if (resolved != 0)
        return resolved;
    // Tries the resolved addresses in turn; the timeout covers the whole series, not each address.
    const int connected = await(
        [&](auto done) {
            asio::async_connect(m_socket, endpoints,
                [done](const boost::system::error_code& error, const tcp::endpoint&) { done(error, 0); });
        },
        ConnectionBase::ConnectFailed);
    if (connected == 0) {
        boost::system::error_code ignored;
        // Sends small requests without waiting to fill a packet. It affects only speed, so an
        // error is ignored.
        m_socket.set_option(tcp::no_delay(true), ignored);
    }
    return connected;
}

// Upgrades the connected socket in place, directly or inside a proxy tunnel. serverName must be
// the host of the wanted server, not the proxy's, since the certificate is checked against it.
int Socket2::startTls(const std::string& serverName, const std::string& extraCaFile)
{
    if (!m_socket.is_open())
        return ConnectionBase::ConnectFailed;
    m_context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
    boost::system::error_code error;
    m_context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2
        | asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    // The extra CA file adds to the system's trusted certificates and doesn't replace them. A file
    // that can't be loaded fails the connection.
    m_context->set_default_verify_paths(error);
    if (!error && !extraCaFile.empty()) {
        const auto host = zel::os::toHostPath(extraCaFile);
        if (!host)
            return ConnectionBase::SecureConnectionFailed;
        m_context->load_verify_file(*host, error);
    }
    if (error)
        return ConnectionBase::SecureConnectionFailed;
    // Set before the stream is created, because the stream's SSL object takes over the context's
    // verify mode at creation.
    m_context->set_verify_mode(asio::ssl::verify_peer);
    m_tls = std::make_unique<asio::ssl::stream<tcp::socket&>>(m_socket, *m_context);
    SSL* ssl = m_tls->native_handle();
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    boost::system::error_code notAddress;
    asio::ip::make_address(serverName, notAddress);
    // Verifying the chain alone would accept a valid certificate of any host, so the expected
    // identity is set too. A literal address is matched against the certificate's IP entries and
    // sends no SNI, which carries only names.
    if (!notAddress) {
        if (X509_VERIFY_PARAM_set1_ip_asc(param, serverName.c_str()) != 1)
            return ConnectionBase::SecureConnectionFailed;
    } else {
        // Refuses wildcards that cover part of a label: "f*.example.com" doesn't match,
        // "*.example.com" still can.
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (X509_VERIFY_PARAM_set1_host(param, serverName.c_str(), serverName.size()) != 1
            || SSL_set_tlsext_host_name(ssl, serverName.c_str()) != 1)
            return ConnectionBase::SecureConnectionFailed;
    }
    const int shaken = await(
        [&](auto done) {
            m_tls->async_handshake(asio::ssl::stream_base::client,
                [done](const boost::system::error_code& e) { done(e, 0); });
        },
        ConnectionBase::SecureConnectionFailed);
    if (shaken != 0)
        close();
    return shaken;
}

// Completes only when all bytes are sent, so the timeout covers the whole text. The buffer refers
// to the caller's string, which is valid because await doesn't return before the operation ends.
int Socket2::write(const std::string& data)
{
    if (!m_socket.is_open())
        return ConnectionBase::ConnectionLost;
    return await(
        [&](auto done) {
            if (m_tls)
                asio::async_write(*m_tls, asio::buffer(data), done);
            else
                asio::async_write(m_socket, asio::buffer(data), done);
        },
        ConnectionBase::ConnectionLost);
}

// Returns as soon as some bytes arrive, so the timeout limits each wait and not a whole download.
// A result of 0 with got at 0 means the peer has ended the stream; capacity must therefore not be
// 0.
int Socket2::read(char* buffer, std::size_t capacity, std::size_t& got)
{
    got = 0;
    if (!m_socket.is_open())
        return ConnectionBase::ConnectionLost;
    return await(
        [&](auto done) {
            if (m_tls)
                m_tls->async_read_some(asio::buffer(buffer, capacity), done);
            else
                m_socket.async_read_some(asio::buffer(buffer, capacity), done);
        },
        ConnectionBase::ConnectionLost, &got);
}

void Socket2::close()
{
    boost::system::error_code ignored;
    m_socket.close(ignored);
    // The TLS stream refers to both the socket and the context, so it goes before the context.
    // Repeated calls do no harm, and connect relies on this to start without an old TLS layer.
    m_tls.reset();
    m_context.reset();
}

bool Socket2::isOpen() const
{
    return m_socket.is_open();
}

} // namespace ZEL::PX3
