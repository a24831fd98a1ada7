#pragma once

#include <QMetaType>

namespace zel::cloud::client {

// The state of one batch relocation.
enum BatchRelocationState : int {
    Idle = 0,
    InProgress = 1,
    Success = 2,
    PartialSuccess = 3,
    Failure = 4
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::BatchRelocationState)
