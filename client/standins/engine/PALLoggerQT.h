#pragma once

namespace zel::cloud::client {

// The engine bridge's logger, writing through Qt's logging.
class PALLoggerQT {
public:
    PALLoggerQT() {}
};

} // namespace zel::cloud::client
