#pragma once

#include "IWelcomePopupModel.h"

namespace zel::cloud::client {
class IVolumeMonitor;
}

namespace zel::cloud::client {

// Welcomes a new user once the account is made, unless an installation from an install medium
// is running: the popup would stand in its way.
class WelcomePopupModel : public IWelcomePopupModel {
public:
    explicit WelcomePopupModel(IVolumeMonitor& volumeMonitor)
        : m_volumeMonitor(volumeMonitor) {}

    void onAccountCreationResult(const VelmoApi::Result& result) override;

private:
    IVolumeMonitor& m_volumeMonitor;
};

} // namespace zel::cloud::client
