#pragma once

#include <QObject>

namespace zel::cloud::client {
class LogInModel;
class ILogIn;
}

namespace zel::cloud::client {

// Mirrors each sign-in's state and error into its model; it owns nothing.
class LogInConnector : public QObject {
    Q_OBJECT
public:
    LogInConnector(LogInModel& accountModel, ILogIn& apiLogIn, LogInModel& daemonModel, ILogIn& ploomLogIn);

private:
    static void mirror(LogInModel& model, ILogIn& logIn);
};

} // namespace zel::cloud::client
