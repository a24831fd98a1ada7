#pragma once

#include "SelfUpdateCheck.h"

namespace zel::cloud::client {

// A check that never finds an update.
class DoNothingSelfUpdateCheck : public SelfUpdateCheck {
public:
    DoNothingSelfUpdateCheck(VelmoApi&, const zel::commons::UPID&, const zel::commons::VersionNumber&, int, const zel::commons::VersionNumber&) {}
    void start() override {}
};

} // namespace zel::cloud::client
