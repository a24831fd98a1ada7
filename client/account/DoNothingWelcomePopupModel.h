#pragma once

#include "IWelcomePopupModel.h"

namespace zel::cloud::client {

// Never asks for the welcome popup.
class DoNothingWelcomePopupModel : public IWelcomePopupModel {
public:
    explicit DoNothingWelcomePopupModel(VolumeMonitor&) {}
    void onAccountCreationResult(const VelmoApi::Result&) override {}
};

} // namespace zel::cloud::client
