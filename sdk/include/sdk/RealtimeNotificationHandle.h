#pragma once

#include <functional>
#include <memory>
#include <string>

namespace web::websockets::client {
class websocket_callback_client;
}

namespace zel::cloud::sdk {

class RealtimeNotificationTaskImpl;

/// An open (or once open) realtime-notification websocket. A handle: copies share one Impl.
/// A default-constructed handle is not connected: every operation but close() throws code 9.
/// Message and close handlers run on threads of the task runtime, never on the caller's.
class RealtimeNotificationHandle {
public:
    /// Messages and the close that arrive before their handler is installed are held and handed
    /// over once it is, in arrival order.
    struct Delivery;
    struct Impl {
        /// Null until the handle has been connected; written before the handle is handed out.
        std::shared_ptr<web::websockets::client::websocket_callback_client> client;
        std::shared_ptr<Delivery> delivery;
    };

    RealtimeNotificationHandle();

    /// Called with the whole payload of every incoming message, one message at a time and in
    /// the order they arrived, those that came before the handler was installed included; an
    /// exception from the handler is dropped.
    void setMessageHandler(std::function<void(std::string)> handler);
    /// Called once the connection has ended, by either side or by the network, after every
    /// message that came before the end; at once when it has already ended.
    void setCloseHandler(std::function<void()> handler);
    /// Sends one text message and returns when it has gone; code 9 when it cannot.
    void send(std::string text);
    /// Closes the connection and returns when it is closed; does nothing when never connected.
    void close();

private:
    friend class RealtimeNotificationTaskImpl;
    /// Takes over the client's message and close events; must run before the client connects,
    /// so that nothing arriving right after the handshake is lost.
    explicit RealtimeNotificationHandle(std::shared_ptr<web::websockets::client::websocket_callback_client> client);

    /// The connected client; throws code 9 when there is none.
    web::websockets::client::websocket_callback_client& client() const;

    std::shared_ptr<Impl> m_impl;
};

} // namespace zel::cloud::sdk
