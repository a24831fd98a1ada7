/*
 * Wires the check's two signals to the view model's setters; the current flags are not copied,
 * only later changes arrive.
 */
#include "DeployableProductsAvailableViewModelConnector.h"

#include "DeployableProductsAvailableCheck.h"
#include "DeployableProductsAvailableViewModel.h"

namespace zel::cloud::client {

DeployableProductsAvailableViewModelConnector::DeployableProductsAvailableViewModelConnector(
    DeployableProductsAvailableViewModel& viewModel, DeployableProductsAvailableCheck& check)
{
    // The connection joins the check and the view model directly, so it does not end with this
    // connector.
    connect(&check, &DeployableProductsAvailableCheck::deployableFullProductsFound, &viewModel,
        &DeployableProductsAvailableViewModel::setInstallAllEnabled);
    connect(&check, &DeployableProductsAvailableCheck::deployableUpdatesFound, &viewModel,
        &DeployableProductsAvailableViewModel::setUpdateAllEnabled);
}

} // namespace zel::cloud::client
