#pragma once

#include <string>

namespace ploom {

// The argument of a sign-in, as UTF-8 text. Never logged.
struct Credentials {
    std::string username;
    std::string password;
};

} // namespace ploom
