#pragma once

#include <QObject>

namespace zel::cloud::client {
class ILogIn;
class LogInModel;
class LogInViewModel;
}

namespace zel::cloud::client {

// Joins the sign-in view model to the account sign-in's model and to both sign-ins; it owns nothing.
class LogInViewModelConnector : public QObject {
    Q_OBJECT
public:
    LogInViewModelConnector(LogInViewModel& viewModel, LogInModel& accountModel, ILogIn& apiLogIn, ILogIn& ploomLogIn);
};

} // namespace zel::cloud::client
