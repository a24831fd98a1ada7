#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// The sign-in view's state. Until the facade's own view model lands nothing signs it in, it shows
// no error, and its slots only hand the user's request on.
class LogInViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(AuthenticationState authenticationState READ authenticationState NOTIFY authenticationStateChanged)
    Q_PROPERTY(QString error READ empty CONSTANT)
    Q_PROPERTY(QString errorUsername READ empty CONSTANT)
    Q_PROPERTY(QString errorPassword READ empty CONSTANT)
public:
    enum AuthenticationState { NotAuthenticated = 0, Authenticating = 1, Authenticated = 2 };
    Q_ENUM(AuthenticationState)

    explicit LogInViewModel(QObject* parent = nullptr) : QObject(parent) {}

    AuthenticationState authenticationState() const { return m_authenticationState; }
    QString empty() const { return {}; }
    void setAuthenticationState(AuthenticationState state)
    {
        if (m_authenticationState != state)
            emit authenticationStateChanged(m_authenticationState = state);
    }

public slots:
    void login(const QString& username, const QString& password) { emit logInTriggered(username.trimmed(), password); }
    void logout() { emit logOutTriggered(); }
    void reset() {}

signals:
    void authenticationStateChanged(zel::cloud::client::LogInViewModel::AuthenticationState state);
    void logInTriggered(const QString& username, const QString& password);
    void logOutTriggered();

private:
    AuthenticationState m_authenticationState = NotAuthenticated;
};

} // namespace zel::cloud::client
