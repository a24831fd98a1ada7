#pragma once

#include <QObject>

namespace zel::cloud::client {
class Configuration;
class ILogIn;
}

namespace zel::cloud::client {

// Keeps the user name of the last sign-in in the configuration, so the form can offer it next time.
class RememberLastLoggedInUsernameConnector : public QObject {
    Q_OBJECT
public:
    RememberLastLoggedInUsernameConnector(Configuration& configuration, ILogIn& apiLogIn);
};

} // namespace zel::cloud::client
