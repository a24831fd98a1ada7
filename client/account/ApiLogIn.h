#pragma once

#include "ILogIn.h"
#include "VelmoApi.h"

#include <QString>

#include <atomic>
#include <functional>

namespace zel::cloud::client {

// The sign-in at the account service: it asks the facade and follows its signals, and keeps the
// user's refresh token in the credential store ("Orvane/API") from a sign-in until the next
// sign-out, so that the next start signs in again. Lives on the worker thread; logIn and
// autoLogIn may be called from any thread, and at most one sign-in request runs at a time.
class ApiLogIn : public ILogIn {
    Q_OBJECT
public:
    explicit ApiLogIn(VelmoApi& velmoApi);

    void autoLogIn() override;
    void logIn(const QString& username, const QString& password) override;
    void logOut() override;
    LogInModel::AuthenticationState authenticationState() const override;
    QString error() const override;

private:
    void onLoginResult(const QString& username, const QString& password, const QString& refreshToken);
    void onLoginFailure(const VelmoApi::Result& result);
    void onUserLoggedOut();
    // True when the state went from not authenticated to authenticating.
    bool beginAuthenticating();
    void setState(LogInModel::AuthenticationState state);
    void setError(const QString& error);

    VelmoApi& m_velmoApi;
    std::function<QString()> m_readToken;
    std::function<void(const QString&)> m_writeToken;
    std::atomic<qint32> m_state{LogInModel::notAuthenticated};
    QString m_error;
};

} // namespace zel::cloud::client
