#pragma once

#include "ApplicationLocationCheck.h"

namespace zel::cloud::client {

// Always reports a writable place (2).
class StaticApplicationLocationCheck : public ApplicationLocationCheck {
public:
    explicit StaticApplicationLocationCheck(const QString&) {}
    int status() const override { return 2; }
};

} // namespace zel::cloud::client
