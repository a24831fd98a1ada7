/*
 * Chooses the one start-up error to show, with the application's location ahead of the helper
 * tool. update() reads both checks afresh and hands the outcome to setError(), which emits only
 * for values that differ. No signal of the location check is connected, so its status is read
 * again only when the helper tool's changes.
 */
#include "views/StartupErrorViewModelConnector.h"

#include "ApplicationLocationCheck.h"
#include "HelperToolInstallCheck.h"
#include "views/StartupErrorViewModel.h"

namespace zel::cloud::client {

StartupErrorViewModelConnector::StartupErrorViewModelConnector(
    StartupErrorViewModel& viewModel, ApplicationLocationCheck& locationCheck, HelperToolInstallCheck& helperToolCheck)
    : m_viewModel(viewModel)
    , m_locationCheck(locationCheck)
    , m_helperToolCheck(helperToolCheck)
{
    connect(&m_helperToolCheck, &HelperToolInstallCheck::helperToolInstallStatusChanged, this,
        &StartupErrorViewModelConnector::update);
    // Covers a status that was settled before the connection existed and would send no signal.
    update();
}

// The texts are kept word for word (misspelling and the other platform's wording included): the
// translations and the automation keywords match them.
void StartupErrorViewModelConnector::update()
{
    // Returning here keeps a helper-tool status of 0 or 1 from replacing the location error.
    if (m_locationCheck.status() == 1) {
        m_viewModel.setError(StartupErrorViewModel::AppLocationErrorType, tr("An error occured"),
            tr("You cannot start Orvane from the mounted disk. Please drag and drop Orvane.app to your "
               "'Applications' folder and then start it from there."));
        return;
    }
    switch (static_cast<int>(m_helperToolCheck.helperToolInstallStatus())) {
    case 0:
        m_viewModel.setError(StartupErrorViewModel::HelperToolErrorType, tr("Permission required"),
            tr("Orvane requires your permission to run. Please enter your password. "));
        break;
    case 1:
        m_viewModel.setError(StartupErrorViewModel::HelperToolErrorType, tr("Permission denied"),
            tr("Orvane requires your permission to run. Please click Retry and enter your password. "));
        break;
    // Any status other than 0 and 1 clears the error, texts included.
    default:
        m_viewModel.setError(StartupErrorViewModel::NoneErrorType, QString(), QString());
        break;
    }
}

} // namespace zel::cloud::client
