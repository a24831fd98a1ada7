#pragma once

#include "HelperToolInstallCheck.h"

namespace zel::cloud::client {

// The helper tool counts as installed (2), always; the status never changes.
class DummyHelperToolInstallCheck : public HelperToolInstallCheck {
public:
    HelperToolInstallStatus helperToolInstallStatus() const override { return HelperToolInstallStatus(2); }
    void retryInstall() override {}
};

} // namespace zel::cloud::client
