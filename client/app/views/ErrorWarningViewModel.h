#pragma once

#include <QObject>

namespace zel::cloud::client {

// The error and warning view's latest message.
class ErrorWarningViewModel : public QObject {
    Q_OBJECT
public:
    enum Severity { None = 0, Information = 1, Warning = 2, Error = 3, Critical = 4 };
    Q_ENUM(Severity)
};

} // namespace zel::cloud::client
