#pragma once

#include <QObject>

namespace zel::cloud::client {
class ILogIn;
class LogInModel;
class LogInViewModel;
}

namespace zel::cloud::client {

// Joins the sign-in view model to the account sign-in and both logins. Until its own issue lands it connects nothing.
class LogInViewModelConnector : public QObject {
    Q_OBJECT
public:
    LogInViewModelConnector(LogInViewModel&, LogInModel&, ILogIn&, ILogIn&) {}
};

} // namespace zel::cloud::client
