#pragma once

#include <string>

namespace zel::cloud::client {
class PAL;
class PALLoggerQT;
}

namespace zel::cloud::client {

// The client's simple calls into the engine, made through the bridge.
class IEasyPAL {
public:
    virtual ~IEasyPAL() = default;
    virtual int setProxySettings(const std::string&, int, int) = 0;
};

} // namespace zel::cloud::client
