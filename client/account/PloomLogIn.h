#pragma once

#include "ILogIn.h"

#include <atomic>

namespace zel::cloud::client {

class IPloomApplication;

// The sign-in at the maker's local toolkit daemon, with the user name and password of the
// account sign-in. Without an installed daemon it always reads as signed in. It knows only the
// states 0 and 2; its operations block the calling (worker) thread until the daemon answers.
class PloomLogIn : public ILogIn {
    Q_OBJECT
public:
    explicit PloomLogIn(IPloomApplication& application);

    // Nothing to sign in again with: the daemon keeps its own sign-in.
    void autoLogIn() override {}
    void logIn(const QString& username, const QString& password) override;
    void logOut() override;
    LogInModel::AuthenticationState authenticationState() const override;
    QString error() const override;

private:
    void setState(LogInModel::AuthenticationState state);
    void setError(const QString& error);

    std::atomic<qint32> m_state{LogInModel::notAuthenticated};
    QString m_error;
    IPloomApplication& m_application;
};

} // namespace zel::cloud::client
