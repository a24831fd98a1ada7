#pragma once

#include <QObject>

namespace zel::cloud::client {
class ILogIn;
class SelfUpdateCheck;
class PloomLogInApplication;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class AutoLogInConnector : public QObject {
    Q_OBJECT
public:
    AutoLogInConnector(ILogIn&, SelfUpdateCheck&, PloomLogInApplication&) {}
};

} // namespace zel::cloud::client
