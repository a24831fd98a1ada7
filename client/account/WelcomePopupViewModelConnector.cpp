#include "WelcomePopupViewModelConnector.h"

#include "IWelcomePopupModel.h"
#include "WelcomePopupViewModel.h"

namespace zel::cloud::client {

WelcomePopupViewModelConnector::WelcomePopupViewModelConnector(WelcomePopupViewModel& viewModel, IWelcomePopupModel& model)
{
    // Both live on the GUI thread; the flag changes right when the model asks.
    connect(
        &model, &IWelcomePopupModel::showWelcomePopup, &viewModel,
        [&viewModel] { viewModel.onPopupEnabledChanged(true); }, Qt::DirectConnection);
}

} // namespace zel::cloud::client
