#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ZEL::PX3 {

// An http or https address split into what a request needs. User info is kept decoded and is
// never part of what describe() answers, so it cannot reach a log.
struct Url {
    std::string scheme; // "http" or "https"
    std::string user;
    std::string password;
    bool hasCredentials = false;
    std::string host; // without brackets
    std::uint16_t port = 0;
    std::string target; // path and query, starting with "/"

    // nullopt for other schemes or malformed addresses.
    static std::optional<Url> parse(const std::string& text);
    // A redirect's Location against this address (absolute, or relative to it).
    std::optional<Url> resolve(const std::string& location) const;
    bool isLoopback() const;
    // "host:port" as Host and CONNECT want it.
    std::string authority() const;
    // scheme://host:port/path, without user info: the form requests and logs use.
    std::string text() const;
    // host and path, for logs.
    std::string describe() const;
};

} // namespace ZEL::PX3
