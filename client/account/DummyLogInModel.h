#pragma once

#include "LogInModel.h"

namespace zel::cloud::client {

// A sign-in that is never signed in.
class DummyLogInModel : public LogInModel {
public:
    DummyLogInModel() {}
};

} // namespace zel::cloud::client
