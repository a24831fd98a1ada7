#include "LogInViewModelConnector.h"

#include "ILogIn.h"
#include "LogInModel.h"
#include "LogInViewModel.h"

namespace zel::cloud::client {

namespace {

void showState(LogInViewModel& viewModel, int state)
{
    switch (state) {
    case LogInModel::notAuthenticated:
        return viewModel.setAuthenticationState(LogInViewModel::NotAuthenticated);
    case LogInModel::authenticating:
        return viewModel.setAuthenticationState(LogInViewModel::Authenticating);
    case LogInModel::authenticated:
        return viewModel.setAuthenticationState(LogInViewModel::Authenticated);
    default:
        return; // a state the view has no picture for
    }
}

} // namespace

LogInViewModelConnector::LogInViewModelConnector(
    LogInViewModel& viewModel, LogInModel& accountModel, ILogIn& apiLogIn, ILogIn& ploomLogIn)
{
    // Each handler runs on its target's thread: the view model on the GUI thread, the sign-ins on the worker.
    connect(&accountModel, &LogInModel::authenticationStateChanged, &viewModel,
        [&viewModel](LogInModel::AuthenticationState state) { showState(viewModel, state); });
    connect(&accountModel, &LogInModel::errorChanged, &viewModel, &LogInViewModel::setError);
    connect(&viewModel, &LogInViewModel::logInTriggered, &apiLogIn, &ILogIn::logIn);
    connect(&viewModel, &LogInViewModel::logInTriggered, &ploomLogIn, &ILogIn::logIn);
    connect(&viewModel, &LogInViewModel::logOutTriggered, &apiLogIn, &ILogIn::logOut);
    connect(&viewModel, &LogInViewModel::logOutTriggered, &ploomLogIn, &ILogIn::logOut);

    // A view made after a sign-in shows it at once; the model's getters are safe from this thread.
    showState(viewModel, accountModel.authenticationState());
    viewModel.setError(accountModel.error());
}

} // namespace zel::cloud::client
