#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// The sign-in view's state.
class LogInViewModel : public QObject {
    Q_OBJECT
public:
    enum AuthenticationState { NotAuthenticated = 0, Authenticating = 1, Authenticated = 2 };
    Q_ENUM(AuthenticationState)

public slots:
    // The sign-in request: the user name without white space at either end, the password as given.
    void login(QString username, QString password) { emit logInTriggered(username.trimmed(), password); }
    void logout() { emit logOutTriggered(); }

signals:
    void logInTriggered(const QString& username, const QString& password);
    void logOutTriggered();
};

} // namespace zel::cloud::client
