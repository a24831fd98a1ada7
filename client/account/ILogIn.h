#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {
class VelmoApi;
class PloomLogInApplication;
}

namespace zel::cloud::client {

// One way of signing in: to the account service or to the toolkit daemon.
class ILogIn : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void userSuccessfullyLoggedIn(const QString& username);
};

} // namespace zel::cloud::client
