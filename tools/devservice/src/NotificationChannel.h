#pragma once

#include "devservice/ServiceControl.h"
#include "devservice/TokenStore.h"

#include <memory>
#include <string>
#include <vector>

namespace zel::devservice {

/// The realtime-notification websocket of the development service, on a port of its own on
/// 127.0.0.1. The handshake must carry "Authorization: Bearer" with a valid access token, else it
/// is refused with 401; each handshake is counted and recorded under endpoint::notifications.
/// Tests push text frames, close the connections from the service's side and read back the
/// frames that clients sent. The control operations are thread-safe; start and stop are called
/// by the owner only.
class NotificationChannel {
public:
    NotificationChannel(TokenStore& tokens, ServiceControl& control);
    ~NotificationChannel();
    NotificationChannel(const NotificationChannel&) = delete;
    NotificationChannel& operator=(const NotificationChannel&) = delete;

    /// Binds the port on 127.0.0.1 (0: a free one) and starts serving; throws std::runtime_error on
    /// failure. After stop() a new start() serves afresh, on a new free port unless one is given.
    void start(int port = 0);
    void stop();
    int port() const;

    /// Sends one text frame to every open connection; frames keep the order of the calls.
    void push(const std::string& text);
    /// Closes every open connection from the service's side (status "going away").
    void closeAll();
    int openConnections() const;
    /// While set, every connection is closed by the service right after its handshake, so that
    /// clients have to reconnect.
    void closeNewConnections(bool close);
    /// Text frames sent to every new connection as soon as its handshake has completed.
    void pushOnOpen(std::vector<std::string> frames);
    /// The text of every frame that clients have sent, in arrival order.
    std::vector<std::string> receivedFrames() const;

private:
    struct Impl;

    TokenStore& m_tokens;
    ServiceControl& m_control;
    /// Exists while serving.
    std::unique_ptr<Impl> m_impl;
};

} // namespace zel::devservice
