#pragma once

#include <QObject>

namespace zel::cloud::client {

// The one error that prevents normal use after start.
class StartupErrorViewModel : public QObject {
    Q_OBJECT
public:
    enum ErrorType { NoneErrorType = 0, AppLocationErrorType = 1, HelperToolErrorType = 2 };
    Q_ENUM(ErrorType)
};

} // namespace zel::cloud::client
