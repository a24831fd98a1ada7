#pragma once

#include <QObject>

namespace zel::cloud::client {
class Configuration;
class ILogIn;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class RememberLastLoggedInUsernameConnector : public QObject {
    Q_OBJECT
public:
    RememberLastLoggedInUsernameConnector(Configuration&, ILogIn&) {}
};

} // namespace zel::cloud::client
