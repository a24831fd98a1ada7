#pragma once

#include <QObject>

namespace zel::cloud::client {

// The sign-in view's state.
class LogInViewModel : public QObject {
    Q_OBJECT
public:
    enum AuthenticationState { NotAuthenticated = 0, Authenticating = 1, Authenticated = 2 };
    Q_ENUM(AuthenticationState)
};

} // namespace zel::cloud::client
