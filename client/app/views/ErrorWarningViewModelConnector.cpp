/*
 * Wires the log model's signal straight to the view model, so the connection does not depend on
 * the connector's lifetime.
 */
#include "views/ErrorWarningViewModelConnector.h"

#include "ErrorWarningViewModel.h"
#include "LogModel.h"

namespace zel::cloud::client {

ErrorWarningViewModelConnector::ErrorWarningViewModelConnector(ErrorWarningViewModel& viewModel, LogModel& logModel)
{
    connect(&logModel, &LogModel::logged, &viewModel, &ErrorWarningViewModel::setLogMessage);
}

} // namespace zel::cloud::client
