/*
 * Runs a WebSocket server on the loopback address that checks a bearer token at the handshake,
 * sends text frames to its open connections and keeps the frames clients send. The server has one
 * thread of its own: the handlers run there, and push() and closeAll() post their work to it.
 * State shared with callers sits under one mutex. Impl exists only between start() and stop();
 * outside that time the switches are ignored and the queries return 0 or nothing, so
 * closeNewConnections() and pushOnOpen() must follow start().
 */
#include "NotificationChannel.h"

#include <boost/asio/post.hpp>
#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace zel::devservice {

using Server = websocketpp::server<websocketpp::config::asio>;
using websocketpp::connection_hdl;

struct NotificationChannel::Impl {
    Impl(TokenStore& tokens, ServiceControl& control)
        : tokens(tokens)
        , control(control)
    {
    }

    // Hands the handshake to control before the token is checked, so refused attempts are reported
    // as well. Returning false makes websocketpp refuse the upgrade with the status set here.
    bool validate(connection_hdl hdl)
    {
        Server::connection_ptr connection = server.get_con_from_hdl(hdl);
        RecordedRequest record{"GET", connection->get_resource(), {}, 0};
        for (const auto& [name, value] : connection->get_request().get_headers()) {
            std::string key = name;
            // Header names ignore case in HTTP, so they are stored in one form; the unsigned cast
            // keeps tolower() defined for bytes above 127.
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            record.headers[key] = value;
        }
        control.enter(endpoint::notifications, record);

        const std::string authorization = connection->get_request_header("Authorization");
        std::string username;
        // 7 is the length of "Bearer " with its space. A missing header reads as empty text, fails
        // the comparison and never reaches the token store.
        if (authorization.compare(0, 7, "Bearer ") == 0
            && tokens.use(authorization.substr(7), username) == TokenStore::Check::Valid)
            return true;
        connection->set_status(websocketpp::http::status_code::unauthorized);
        return false;
    }

    /// Runs `work` on the server's thread, where every connection is touched.
    template <typename Work>
    void onServerThread(Work work)
    {
        // post() only queues the work, so push() and closeAll() return before anything is sent.
        boost::asio::post(server.get_io_service(), std::move(work));
    }

    TokenStore& tokens;
    ServiceControl& control;
    Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    // Handles are weak pointers without an order of their own, so they are sorted by owner.
    std::set<connection_hdl, std::owner_less<connection_hdl>> open;
    std::vector<std::string> frames;
    bool closeOnOpen = false;
    std::vector<std::string> framesOnOpen;
};

NotificationChannel::NotificationChannel(TokenStore& tokens, ServiceControl& control)
    : m_tokens(tokens)
    , m_control(control)
{
}

NotificationChannel::~NotificationChannel()
{
    stop();
}

// Does nothing when already running. The new Impl reaches m_impl only after listening has
// succeeded, so a failure throws and leaves the channel stopped.
void NotificationChannel::start(int port)
{
    if (m_impl)
        return;
    auto fresh = std::make_unique<Impl>(m_tokens, m_control);
    // The handlers refer to the Impl object itself, whose address stays the same when its
    // ownership moves to m_impl.
    Impl& impl = *fresh;
    Server& server = impl.server;
    // Handshake headers (the bearer) and frame payloads must never reach a log.
    server.clear_access_channels(websocketpp::log::alevel::all);
    server.clear_error_channels(websocketpp::log::elevel::all);
    server.init_asio();
    server.set_validate_handler([&impl](connection_hdl hdl) { return impl.validate(hdl); });
    server.set_open_handler([&impl](connection_hdl hdl) {
        bool close = false;
        std::vector<std::string> greeting;
        {
            std::lock_guard<std::mutex> lock(impl.mutex);
            impl.open.insert(hdl);
            close = impl.closeOnOpen;
            greeting = impl.framesOnOpen;
        }
        // The greeting goes out before the close, so with both switches on the frames still
        // precede the closing handshake. Errors are ignored, as the peer may already be gone.
        websocketpp::lib::error_code ignored;
        for (const std::string& text : greeting)
            impl.server.send(hdl, text, websocketpp::frame::opcode::text, ignored);
        if (close)
            impl.server.close(hdl, websocketpp::close::status::going_away, "", ignored);
    });
    server.set_close_handler([&impl](connection_hdl hdl) {
        std::lock_guard<std::mutex> lock(impl.mutex);
        impl.open.erase(hdl);
    });
    server.set_message_handler([&impl](connection_hdl, Server::message_ptr message) {
        std::lock_guard<std::mutex> lock(impl.mutex);
        impl.frames.push_back(message->get_payload());
    });

    websocketpp::lib::error_code error;
    server.set_reuse_addr(true);
    server.listen(
        boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)), error);
    if (!error)
        server.start_accept(error);
    boost::system::error_code endpointError;
    // Port 0 leaves the choice to the system, so the real port is read back here.
    const auto local = server.get_local_endpoint(endpointError);
    if (error || endpointError)
        throw std::runtime_error("the notification channel could not listen on 127.0.0.1: " + error.message());
    impl.port = local.port();
    // Started after start_accept(), because run() returns at once when the event loop has nothing
    // to wait for.
    impl.thread = std::thread([&server] { server.run(); });
    m_impl = std::move(fresh);
}

void NotificationChannel::stop()
{
    if (!m_impl)
        return;
    // The order matters: stop() ends the event loop, the join waits for a handler under way, and
    // only then is the Impl they use destroyed.
    m_impl->server.stop();
    m_impl->thread.join();
    m_impl.reset();
}

int NotificationChannel::port() const
{
    return m_impl ? m_impl->port : 0;
}

void NotificationChannel::push(const std::string& text)
{
    Impl* impl = m_impl.get();
    if (!impl)
        return;
    // The raw pointer stays valid while the work runs, because stop() joins the server's thread
    // before it frees the Impl. The text is copied, since the caller's string may be gone by then.
    impl->onServerThread([impl, text] {
        std::lock_guard<std::mutex> lock(impl->mutex);
        for (const connection_hdl& hdl : impl->open) {
            websocketpp::lib::error_code ignored;
            impl->server.send(hdl, text, websocketpp::frame::opcode::text, ignored);
        }
    });
}

void NotificationChannel::closeAll()
{
    Impl* impl = m_impl.get();
    if (!impl)
        return;
    impl->onServerThread([impl] {
        std::set<connection_hdl, std::owner_less<connection_hdl>> open;
        {
            std::lock_guard<std::mutex> lock(impl->mutex);
            // Copied so that the lock is free during the closes: the close handler takes the same
            // mutex and erases from open.
            open = impl->open;
        }
        for (const connection_hdl& hdl : open) {
            websocketpp::lib::error_code ignored;
            impl->server.close(hdl, websocketpp::close::status::going_away, "", ignored);
        }
    });
}

int NotificationChannel::openConnections() const
{
    if (!m_impl)
        return 0;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // A connection counts from its open handler to its close handler, so closeAll() does not bring
    // this to 0 at once.
    return static_cast<int>(m_impl->open.size());
}

void NotificationChannel::closeNewConnections(bool close)
{
    if (!m_impl)
        return;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->closeOnOpen = close;
}

// Replaces the earlier list; connections that are already open get nothing from it.
void NotificationChannel::pushOnOpen(std::vector<std::string> frames)
{
    if (!m_impl)
        return;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->framesOnOpen = std::move(frames);
}

// In order of arrival over all connections together; stop() discards them with the Impl.
std::vector<std::string> NotificationChannel::receivedFrames() const
{
    if (!m_impl)
        return {};
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->frames;
}

} // namespace zel::devservice
