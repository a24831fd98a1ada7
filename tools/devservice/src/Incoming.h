#pragma once

#include <map>
#include <string>
#include <vector>

namespace zel::devservice {

/// A request as the endpoint handlers see it: the path below the API version, the bearer token,
/// the headers and the whole body.
struct Incoming {
    std::string method;
    /// Below the API version; empty for a path outside it.
    std::string path;
    /// The whole path as it arrived.
    std::string rawPath;
    /// Names in lower case.
    std::map<std::string, std::string> headers;
    std::string bearer;
    bool wantsJson = false;
    std::vector<unsigned char> body;
};

} // namespace zel::devservice
