#pragma once

#include "PALLogger.h"

namespace zel::cloud::client {

// Writes the bridge's lines as Qt debug, info and warning messages (UTF-8, without quotes).
class PALLoggerQT : public PALLogger {
public:
    PALLoggerQT() = default;
    void debug(const std::string& line) override;
    void info(const std::string& line) override;
    void warning(const std::string& line) override;
};

} // namespace zel::cloud::client
