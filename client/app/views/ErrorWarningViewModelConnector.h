#pragma once

#include <QObject>

namespace zel::cloud::client {

class ErrorWarningViewModel;
class LogModel;

// Brings every message posted to the log model (worker thread) to the view model (GUI thread).
class ErrorWarningViewModelConnector : public QObject {
    Q_OBJECT
public:
    ErrorWarningViewModelConnector(ErrorWarningViewModel& viewModel, LogModel& logModel);
};

} // namespace zel::cloud::client
