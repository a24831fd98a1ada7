#pragma once

#include <QObject>

namespace zel::cloud::client {

// The changelog view's state.
class ChangelogViewModel : public QObject {
    Q_OBJECT
public:
    enum State { IdleState = 0, RetrievingState = 1, RetrievedState = 2, FailedState = 3 };
    Q_ENUM(State)
};

} // namespace zel::cloud::client
