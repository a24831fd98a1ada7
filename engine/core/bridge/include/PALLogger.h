#pragma once

#include <string>

namespace zel::cloud::client {

// Where the bridge's lines go.
class PALLogger {
public:
    virtual ~PALLogger() = default;
    virtual void debug(const std::string& line) = 0;
    virtual void info(const std::string& line) = 0;
    virtual void warning(const std::string& line) = 0;
};

} // namespace zel::cloud::client
