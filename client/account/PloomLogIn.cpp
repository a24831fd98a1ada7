/*
 * Runs the sign-in and sign-out at the toolkit daemon as a chain of checks. Both operations ask
 * first whether the daemon is installed, then whether it answers, and only then pass on the
 * credentials or the sign-out. Outcomes go through setState() and setError(), which emit only on a
 * change. The state is reported before the error text, so a slot on the state signal may still
 * read the previous text.
 */
#include "PloomLogIn.h"

#include "IPloomApplication.h"
#include "AccountLoggingCategories.h"

#include <QDebug>

namespace zel::cloud::client {

PloomLogIn::PloomLogIn(IPloomApplication& application)
    : m_application(application) {}

void PloomLogIn::logIn(const QString& username, const QString& password)
{
    // A sign-in with an empty field goes to the account service alone.
    if (username.isEmpty() || password.isEmpty())
        return;
    // Stays empty unless a branch below fails, so the setError() at the end also clears the text
    // left by an earlier failure.
    QString error;
    if (!m_application.isDaemonInstalled()) {
        qCDebug(logPloomLogIn) << "Skipping PLOOM login: daemon is not installed";
        setState(LogInModel::authenticated);
    } else if (!m_application.isConnected()) {
        qCWarning(logPloomLogIn) << "PLOOM login failed: no connection";
        setState(LogInModel::notAuthenticated);
        error = QStringLiteral("No connection!");
    } else if (m_application.login(username, password)) {
        qCDebug(logPloomLogIn) << "PLOOM login successful";
        setState(LogInModel::authenticated);
    } else {
        qCWarning(logPloomLogIn) << "PLOOM login failed";
        setState(LogInModel::notAuthenticated);
        error = QStringLiteral("Login failed!");
    }
    setError(error);
}

void PloomLogIn::logOut()
{
    QString error;
    if (!m_application.isDaemonInstalled()) {
        qCDebug(logPloomLogIn) << "Skipping PLOOM logout: daemon is not installed";
        setState(LogInModel::authenticated);
    } else if (!m_application.isConnected()) {
        qCWarning(logPloomLogIn) << "PLOOM logout failed: no connection";
        setState(LogInModel::notAuthenticated);
        error = QStringLiteral("No connection!");
    } else if (!m_application.isLoggedIn()) {
        return; // nobody to sign out: state and error stay
    } else if (m_application.logout()) {
        qCDebug(logPloomLogIn) << "PLOOM logout successful";
        setState(LogInModel::notAuthenticated);
    } else {
        // No setState() here: the sign-out did not happen, so the last known state stands and only
        // the text tells of the failure.
        qCWarning(logPloomLogIn) << "PLOOM logout failed";
        error = QStringLiteral("Logout failed!");
    }
    setError(error);
}

LogInModel::AuthenticationState PloomLogIn::authenticationState() const
{
    return static_cast<LogInModel::AuthenticationState>(m_state.load());
}

QString PloomLogIn::error() const
{
    return m_error;
}

void PloomLogIn::setState(LogInModel::AuthenticationState state)
{
    // The exchange stores the new state and yields the old one in a single step: 0 followed by 2
    // emits once, a second 2 emits nothing.
    if (m_state.exchange(state) != state)
        emit authenticationStateChanged(state);
}

void PloomLogIn::setError(const QString& error)
{
    if (m_error != error)
        emit errorChanged(m_error = error);
}

} // namespace zel::cloud::client
