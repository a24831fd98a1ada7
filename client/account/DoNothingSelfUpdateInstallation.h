#pragma once

#include "SelfUpdateInstallation.h"

namespace zel::cloud::client {

// An installation that never runs.
class DoNothingSelfUpdateInstallation : public SelfUpdateInstallation {
public:
    DoNothingSelfUpdateInstallation() {}
    void install(const QString&, const QString&) override {}
};

} // namespace zel::cloud::client
