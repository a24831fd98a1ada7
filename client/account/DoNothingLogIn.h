#pragma once

#include "ILogIn.h"

namespace zel::cloud::client {

// A sign-in that never signs anybody in.
class DoNothingLogIn : public ILogIn {
public:
    explicit DoNothingLogIn(VelmoApi&) {}
    explicit DoNothingLogIn(PloomLogInApplication&) {}
};

} // namespace zel::cloud::client
