#pragma once

#include <map>
#include <string>
#include <vector>

namespace zel::devservice {

/// A request as the endpoint handlers see it: the path below the API version, the bearer token
/// and the whole body.
struct Incoming
{
    std::string method;
    std::string path;
    std::string bearer;
    bool wantsJson = false;
    std::vector<unsigned char> body;
};

} // namespace zel::devservice
