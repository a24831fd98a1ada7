#pragma once

// The wait of WaitUntil.h for tests with a Qt event loop: queued signals, timers and deferred
// deletions are delivered while it waits. Header only: the test support library has no Qt.
#include "testsupport/WaitUntil.h"

#include <QtCore/qtestsupport_core.h>

namespace zel::test {

inline bool waitUntilWithEvents(const std::function<bool()>& condition, std::chrono::milliseconds limit = kHangLimit)
{
    return waitUntil(condition, limit, [] { QTest::qWait(25); });
}

} // namespace zel::test
