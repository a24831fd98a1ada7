#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

class LogInConnector;

// One sign-in's authentication state and error text as the rest of the client reads them. Only
// LogInConnector writes it, so readers never see a state that the sign-in itself did not report.
class LogInModel : public QObject {
    Q_OBJECT
public:
    enum AuthenticationState { notAuthenticated = 0, authenticating = 1, authenticated = 2 };
    Q_ENUM(AuthenticationState)

private:
    Q_PROPERTY(zel::cloud::client::LogInModel::AuthenticationState authenticationState READ authenticationState
                   NOTIFY authenticationStateChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    using QObject::QObject;

    AuthenticationState authenticationState() const { return m_authenticationState; }
    QString error() const { return m_error; }

signals:
    void authenticationStateChanged(zel::cloud::client::LogInModel::AuthenticationState authenticationState);
    void errorChanged(const QString& error);

private:
    friend class LogInConnector;

    void storeAuthenticationState(AuthenticationState state)
    {
        if (m_authenticationState != state)
            emit authenticationStateChanged(m_authenticationState = state);
    }
    void storeError(const QString& error)
    {
        if (m_error != error)
            emit errorChanged(m_error = error);
    }

    AuthenticationState m_authenticationState = notAuthenticated;
    QString m_error;
};

} // namespace zel::cloud::client
