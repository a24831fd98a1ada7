#pragma once

#include <QObject>

namespace zel::cloud::client {

// The batch relocation view's state.
class ProductBatchRelocationViewModel : public QObject {
    Q_OBJECT
public:
    enum State { Idle = 0, InProgress = 1, Success = 2, PartialSuccess = 3, Failure = 4 };
    Q_ENUM(State)
};

} // namespace zel::cloud::client
