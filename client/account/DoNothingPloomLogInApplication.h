#pragma once

#include "PloomLogInApplication.h"

namespace zel::cloud::client {

// Hands nothing to the daemon.
class DoNothingPloomLogInApplication : public PloomLogInApplication {
public:
    explicit DoNothingPloomLogInApplication(ploom::IApplication&) {}
};

} // namespace zel::cloud::client
