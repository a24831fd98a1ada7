/*
 * Drives the sign-in as a small state machine around one atomic state. A request first has to move
 * the state from notAuthenticated to authenticating; the facade's signals then move it on to
 * authenticated or back. The refresh token is read from the keychain before an automatic sign-in,
 * replaced after a successful one and emptied on sign-out.
 */
#include "ApiLogIn.h"

#include "VelmoApiImpl.h"
#include "keychain.h"
#include "AccountLoggingCategories.h"

#include <QDebug>

namespace zel::cloud::client {

namespace {

// Together these two names locate the keychain entry; after a change to either, autoLogIn no
// longer finds a token stored earlier.
const char* const kService = "Orvane";
const char* const kAccount = "API";

QString readStoredToken()
{
    const auto [found, value] = keychain(kService).read(kAccount);
    if (!found) {
        qCDebug(logLogin) << "Refresh token does not exist in keychain.";
        return QString();
    }
    return QString::fromStdString(value);
}

void writeStoredToken(const QString& token)
{
    // A keychain_error is logged and goes no further, so a sign-in still completes when its token
    // cannot be stored.
    try {
        keychain(kService).write(kAccount, token.toStdString());
    } catch (const keychain_error& e) {
        // The text names the call and its number only, never the token.
        qCDebug(logLogin).nospace() << "Error in storing refresh token. " << e.what();
    }
}

} // namespace

ApiLogIn::ApiLogIn(VelmoApi& velmoApi)
    : m_velmoApi(velmoApi)
    , m_readToken(readStoredToken)
    , m_writeToken(writeStoredToken)
{
    connect(&velmoApi, &VelmoApi::loginResult, this, &ApiLogIn::onLoginResult);
    connect(&velmoApi, &VelmoApi::loginFailure, this, &ApiLogIn::onLoginFailure);
    connect(&velmoApi, &VelmoApi::userLoggedOut, this, &ApiLogIn::onUserLoggedOut);
}

bool ApiLogIn::beginAuthenticating()
{
    qint32 expected = LogInModel::notAuthenticated;
    // The exchange succeeds only from notAuthenticated, so a call made while authenticating or
    // already authenticated is refused, and of two simultaneous calls one wins.
    if (!m_state.compare_exchange_strong(expected, LogInModel::authenticating))
        return false;
    emit authenticationStateChanged(LogInModel::authenticating);
    return true;
}

void ApiLogIn::logIn(const QString& username, const QString& password)
{
    if (beginAuthenticating())
        m_velmoApi.impl().startLogIn(username, password);
}

void ApiLogIn::autoLogIn()
{
    // Read before the state is claimed: without a token the state stays as it is and no signal is
    // emitted.
    const QString token = m_readToken();
    if (token.isEmpty())
        return;
    if (beginAuthenticating())
        m_velmoApi.impl().startTokenLogIn(token);
}

// The state does not change here; onUserLoggedOut changes it when the facade reports the sign-out.
void ApiLogIn::logOut() { m_velmoApi.impl().logOut(); }

LogInModel::AuthenticationState ApiLogIn::authenticationState() const
{
    return static_cast<LogInModel::AuthenticationState>(m_state.load());
}

QString ApiLogIn::error() const { return m_error; }

void ApiLogIn::onLoginResult(const QString& username, const QString&, const QString& refreshToken)
{
    // An answer without a refresh token leaves the stored one in place.
    if (!refreshToken.isEmpty())
        m_writeToken(refreshToken);
    emit userSuccessfullyLoggedIn(username);
    setState(LogInModel::authenticated);
    setError(QString());
}

void ApiLogIn::onLoginFailure(const VelmoApi::Result& result)
{
    // Set before the state, so a handler of the state change that reads error() already finds this
    // message.
    setError(result.message);
    setState(LogInModel::notAuthenticated);
}

void ApiLogIn::onUserLoggedOut()
{
    // The entry stays, emptied: the next start finds no token and does not sign in.
    m_writeToken(QString());
    setState(LogInModel::notAuthenticated);
    setError(QString());
}

void ApiLogIn::setState(LogInModel::AuthenticationState state)
{
    // exchange returns the previous value, so the signal is emitted only on a real change.
    if (m_state.exchange(state) != state)
        emit authenticationStateChanged(state);
}

void ApiLogIn::setError(const QString& error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged(error);
}

} // namespace zel::cloud::client
