#pragma once

#include <cstdint>
#include <string>

namespace zel::cloud::sdk {

/// The account service's host name that this build was made for.
std::string defaultApiHost();

/// Where and how one request reaches the account service; copied into every task.
struct ConnectionSettings {
    std::string scheme = "https";
    std::string host = defaultApiHost();
    /// Written into the URI whenever positive, also when it is the scheme's default.
    std::int32_t port = 443;
    /// First path segment; empty for the unversioned paths under "/static".
    std::string apiVersion = "v1";
    std::string language = "en";
    std::string websocketUrl;
    /// Empty leaves the HTTP client's own "User-Agent".
    std::string userAgent;
    /// Empty means the HTTP library's default proxy handling.
    std::string proxyUri;
    /// Time-out of the HTTP exchange in microseconds.
    std::int64_t timeout = 30000000;
};

} // namespace zel::cloud::sdk
