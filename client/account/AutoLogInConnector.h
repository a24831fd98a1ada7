#pragma once

#include <QObject>

namespace zel::cloud::client {
class ILogIn;
class IPloomApplication;
class SelfUpdateCheck;
}

namespace zel::cloud::client {

// Signs in again from the stored token once the self-update check finds the client up to date,
// unless the toolkit daemon is installed and nobody is signed in there. It owns nothing.
class AutoLogInConnector : public QObject {
    Q_OBJECT
public:
    AutoLogInConnector(ILogIn& apiLogIn, SelfUpdateCheck& check, IPloomApplication& daemon);
};

} // namespace zel::cloud::client
