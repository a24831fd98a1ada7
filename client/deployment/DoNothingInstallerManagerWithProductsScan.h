/*
 * Accepts the queue, the scan and the reinstallation model, but stores none and overrides no
 * method.
 */
#pragma once

#include "InstallerManagerWithProductsScan.h"

namespace zel::cloud::client {

// Installs nothing.
class DoNothingInstallerManagerWithProductsScan : public InstallerManagerWithProductsScan {
public:
    DoNothingInstallerManagerWithProductsScan(InstallerManager&, InstalledProductsScan&, ProductReinstallationModel&) {}
};

} // namespace zel::cloud::client
