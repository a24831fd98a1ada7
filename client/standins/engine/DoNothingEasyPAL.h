#pragma once

#include "IEasyPAL.h"

namespace zel::cloud::client {

// Simple engine calls without an engine: every call succeeds and changes nothing.
class DoNothingEasyPAL : public IEasyPAL {
public:
    DoNothingEasyPAL(PAL&, PALLoggerQT&) {}
    int setProxySettings(const std::string&, int, int) override { return 0; }
};

} // namespace zel::cloud::client
