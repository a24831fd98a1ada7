#include "WelcomePopupModel.h"

#include "IVolumeMonitor.h"

namespace zel::cloud::client {

void WelcomePopupModel::onAccountCreationResult(const VelmoApi::Result& result)
{
    if (result.status != 0)
        return;
    // Media found now lock their volumes before the count is read.
    m_volumeMonitor.checkAllVolumes();
    if (m_volumeMonitor.lockedVolumeCount() == 0)
        emit showWelcomePopup();
}

} // namespace zel::cloud::client
