#pragma once

#include "LogInModel.h"

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// The role of one sign-in (to the account service or to the toolkit daemon): sign in with a user
// name and a password, sign in again without asking, sign out; it publishes its authentication
// state and its last error text.
class ILogIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(zel::cloud::client::LogInModel::AuthenticationState authenticationState READ authenticationState
            NOTIFY authenticationStateChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    using QObject::QObject;

    // Signs in again without user input, if the implementation can.
    virtual void autoLogIn() = 0;
    virtual void logIn(const QString& username, const QString& password) = 0;
    virtual void logOut() = 0;
    virtual LogInModel::AuthenticationState authenticationState() const = 0;
    virtual QString error() const = 0;

signals:
    void userSuccessfullyLoggedIn(const QString& username);
    void authenticationStateChanged(zel::cloud::client::LogInModel::AuthenticationState authenticationState);
    void errorChanged(const QString& error);
};

} // namespace zel::cloud::client
