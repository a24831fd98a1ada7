#pragma once

#include "devservice/Catalogue.h"
#include "devservice/Reply.h"
#include "devservice/ServiceControl.h"
#include "devservice/TokenStore.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace zel::devservice {

/// The local development account service: the account service's REST contract over real HTTP
/// (or HTTPS with a given certificate), bound to 127.0.0.1 only, answering from a catalogue data
/// file. Tests start it in-process on port 0 and steer it through the control operations.
class DevService
{
public:
    struct Options
    {
        std::string dataFile;
        /// 0 picks a free port; read it back with port().
        int port = 0;
        /// PEM files; both set serves HTTPS.
        std::string certificateFile;
        std::string privateKeyFile;
    };

    /// Loads the catalogue; throws std::runtime_error when it cannot.
    explicit DevService(Options options);
    ~DevService();
    DevService(const DevService&) = delete;
    DevService& operator=(const DevService&) = delete;

    /// Starts listening; throws std::runtime_error when no port could be bound.
    void start();
    void stop();
    int port() const { return m_port; }
    /// scheme://127.0.0.1:port
    std::string baseUrl() const;

    // Control interface.
    void expireAccessTokensNow() { m_tokens.expireAllNow(); }
    void expireAccessTokensAfterUses(std::optional<int> uses) { m_tokens.expireAfterUses(uses); }
    void rejectRefreshToken(const std::string& refreshToken) { m_tokens.rejectRefreshToken(refreshToken); }
    void rejectAllRefreshTokens(bool reject) { m_tokens.rejectAllRefreshTokens(reject); }
    ServiceControl& control() { return m_control; }
    int callCount(const std::string& endpoint) const { return m_control.callCount(endpoint); }

private:
    class Listener;

    Options m_options;
    Catalogue m_catalogue;
    TokenStore m_tokens;
    ServiceControl m_control;
    std::unique_ptr<Listener> m_listener;
    int m_port = 0;
};

} // namespace zel::devservice
