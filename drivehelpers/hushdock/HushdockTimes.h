#pragma once

#include <chrono>

#ifndef HUSHDOCK_TIME_DIVISOR
#define HUSHDOCK_TIME_DIVISOR 1
#endif

namespace zel::hushdock {

// Every time of the server, in one place. The test build divides them all (HUSHDOCK_TIME_DIVISOR),
// so that a test sees the server end by itself within seconds.
constexpr int kTimeDivisor = HUSHDOCK_TIME_DIVISOR;
constexpr std::chrono::milliseconds kWatchdogWait{30000 / kTimeDivisor};
constexpr std::chrono::milliseconds kExpiry{60000 / kTimeDivisor};
constexpr std::chrono::milliseconds kShutdownQuiet{5000 / kTimeDivisor};
constexpr std::chrono::milliseconds kEndSleep{1000 / kTimeDivisor};
constexpr std::chrono::milliseconds kWatchdogJoinWait{10000 / kTimeDivisor};

} // namespace zel::hushdock
