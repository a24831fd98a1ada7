#pragma once

#include "InstalledProductsScan.h"

namespace zel::cloud::client {

// A scan that never runs.
class DoNothingInstalledProductsScan : public InstalledProductsScan {
public:
    DoNothingInstalledProductsScan(PAL&, IEasyPAL&) {}
    bool isRefreshing() const override { return false; }
    void refresh() override {}
};

} // namespace zel::cloud::client
