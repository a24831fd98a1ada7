#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// One sign-in: its authentication state and error text.
class LogInModel : public QObject {
    Q_OBJECT
public:
    enum AuthenticationState { notAuthenticated = 0, authenticating = 1, authenticated = 2 };
    Q_ENUM(AuthenticationState)
    using QObject::QObject;

signals:
    void authenticationStateChanged(zel::cloud::client::LogInModel::AuthenticationState state);
    void errorChanged(const QString& error);
};

} // namespace zel::cloud::client
