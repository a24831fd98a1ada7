#include "LogInConnector.h"

#include "ILogIn.h"
#include "LogInModel.h"

namespace zel::cloud::client {

void LogInConnector::mirror(LogInModel& model, ILogIn& logIn)
{
    // The model is the receiving context, so its readers get the change on the model's own thread.
    QObject::connect(&logIn, &ILogIn::authenticationStateChanged, &model,
        [&model](LogInModel::AuthenticationState state) { model.storeAuthenticationState(state); });
    QObject::connect(&logIn, &ILogIn::errorChanged, &model, [&model](const QString& error) { model.storeError(error); });
}

LogInConnector::LogInConnector(LogInModel& accountModel, ILogIn& apiLogIn, LogInModel& daemonModel, ILogIn& ploomLogIn)
{
    mirror(accountModel, apiLogIn);
    mirror(daemonModel, ploomLogIn);
}

} // namespace zel::cloud::client
