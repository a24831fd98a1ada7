#pragma once

#include "commons/UPID.h"
#include "commons/VersionNumber.h"
#include "sdk/Session.h"

#include <cstdint>
#include <string>

namespace zel::cloud::sdk {

using zel::commons::UPID;
using zel::commons::VersionNumber;

struct LogInData {
    std::string username;
    std::string password;
};

/// The refresh token is not request data: it is the bearer the refresh task is created with.
struct RefreshTokenData {
};

struct AccountCreationData {
    std::string email;
    std::string email_repeat;
    std::string password;
    std::string password_repeat;
    std::string first_name;
    std::string last_name;
    std::string country;
    std::string language;
};

struct ChangelogRequest {
    UPID upid;
    VersionNumber fromVersion;
    VersionNumber toVersion;
};

struct ProductDownloadMetadataRequest {
    /// Any other value means that no type was given.
    enum Type : std::int32_t {
        FullProducts = 1,
        Updates = 2,
        Players = 3
    };

    Type type = static_cast<Type>(0);
    UPID upid;
};

/// Where the realtime-notification websocket is and whose access token opens it.
struct RealtimeNotificationConnectionData {
    /// "ws" or "wss"; plain "ws" only to this computer, since the token travels in the handshake.
    std::string url;
    Session session;
};

} // namespace zel::cloud::sdk
