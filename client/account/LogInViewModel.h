/*
 * Holds the values a sign-in form binds to and turns its requests into signals. A request leaves
 * through login() or logout() and changes nothing here; the outcome comes back later through the
 * setters, which store a value and notify. A setter called with the value already held stays
 * silent, so a repeated report causes no update. No member is guarded by a lock, so reading and
 * setting belong on the object's own thread.
 */
#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// What the sign-in view shows: the account sign-in's state and the error texts beside the form.
// Its slots hand the user's request on; LogInViewModelConnector feeds the state back.
class LogInViewModel : public QObject {
    Q_OBJECT
public:
    // LogInViewModelConnector translates LogInModel's states to these by name in a switch, so a
    // state added here shows up only once it has a case there.
    enum AuthenticationState {
        NotAuthenticated = 0,
        Authenticating = 1,
        Authenticated = 2
    };
    Q_ENUM(AuthenticationState)

private:
    Q_PROPERTY(QString errorUsername READ errorUsername NOTIFY errorUsernameChanged)
    Q_PROPERTY(QString errorPassword READ errorPassword NOTIFY errorPasswordChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(AuthenticationState authenticationState READ authenticationState NOTIFY authenticationStateChanged)

public:
    explicit LogInViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

    QString error() const { return m_error; }
    QString errorUsername() const { return m_errorUsername; }
    QString errorPassword() const { return m_errorPassword; }
    AuthenticationState authenticationState() const { return m_authenticationState; }

signals:
    void errorChanged(const QString& error);
    void errorUsernameChanged(const QString& errorUsername);
    void errorPasswordChanged(const QString& errorPassword);
    void authenticationStateChanged(zel::cloud::client::LogInViewModel::AuthenticationState authenticationState);
    void logInTriggered(const QString& username, const QString& password);
    void logOutTriggered();

public slots:
    // Blanks around a typed user name are never part of it; the password is taken as typed.
    void login(const QString& username, const QString& password) { emit logInTriggered(username.trimmed(), password); }
    void logout() { emit logOutTriggered(); }
    // Goes through the setters, so a signal is sent just for the texts that were not already
    // empty. The authentication state stays as it is.
    void reset()
    {
        setError({});
        setErrorUsername({});
        setErrorPassword({});
    }
    void setError(const QString& error)
    {
        // The member is assigned before the signal goes out, so a slot that calls error() already
        // reads the new text.
        if (m_error != error)
            emit errorChanged(m_error = error);
    }
    void setErrorUsername(const QString& errorUsername)
    {
        if (m_errorUsername != errorUsername)
            emit errorUsernameChanged(m_errorUsername = errorUsername);
    }
    void setErrorPassword(const QString& errorPassword)
    {
        if (m_errorPassword != errorPassword)
            emit errorPasswordChanged(m_errorPassword = errorPassword);
    }
    void setAuthenticationState(zel::cloud::client::LogInViewModel::AuthenticationState authenticationState)
    {
        if (m_authenticationState != authenticationState)
            emit authenticationStateChanged(m_authenticationState = authenticationState);
    }

private:
    QString m_error;
    QString m_errorUsername;
    QString m_errorPassword;
    AuthenticationState m_authenticationState = NotAuthenticated;
};

} // namespace zel::cloud::client
