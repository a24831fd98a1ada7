#pragma once

#include <QObject>

namespace zel::cloud::client {

// The account-creation view's state.
class AccountCreationViewModel : public QObject {
    Q_OBJECT
public:
    enum State { IdleState = 0, RunningState = 1 };
    Q_ENUM(State)
};

} // namespace zel::cloud::client
