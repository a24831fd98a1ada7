#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QString>

#include <atomic>

namespace zel::cloud::client {

class LogInConnector;

// One sign-in's authentication state and error text as the rest of the client reads them. Only
// LogInConnector writes it, so readers never see a state that the sign-in itself did not report.
// It lives on the worker thread; the getters may be called from any thread (a view's connector
// reads them on the GUI thread when it is made).
class LogInModel : public QObject {
    Q_OBJECT
public:
    enum AuthenticationState {
        notAuthenticated = 0,
        authenticating = 1,
        authenticated = 2
    };
    Q_ENUM(AuthenticationState)

private:
    Q_PROPERTY(zel::cloud::client::LogInModel::AuthenticationState authenticationState READ authenticationState
            NOTIFY authenticationStateChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    using QObject::QObject;

    AuthenticationState authenticationState() const { return m_authenticationState.load(); }
    QString error() const
    {
        QMutexLocker lock(&m_errorMutex);
        return m_error;
    }

signals:
    void authenticationStateChanged(zel::cloud::client::LogInModel::AuthenticationState authenticationState);
    void errorChanged(const QString& error);

private:
    friend class LogInConnector;

    void storeAuthenticationState(AuthenticationState state)
    {
        if (m_authenticationState.exchange(state) != state)
            emit authenticationStateChanged(state);
    }
    void storeError(const QString& error)
    {
        {
            QMutexLocker lock(&m_errorMutex);
            if (m_error == error)
                return;
            m_error = error;
        }
        emit errorChanged(error);
    }

    std::atomic<AuthenticationState> m_authenticationState{notAuthenticated};
    mutable QMutex m_errorMutex;
    QString m_error;
};

} // namespace zel::cloud::client
