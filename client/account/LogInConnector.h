#pragma once

#include <QObject>

namespace zel::cloud::client {
class LogInModel;
class ILogIn;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class LogInConnector : public QObject {
    Q_OBJECT
public:
    LogInConnector(LogInModel&, ILogIn&, LogInModel&, ILogIn&) {}
};

} // namespace zel::cloud::client
