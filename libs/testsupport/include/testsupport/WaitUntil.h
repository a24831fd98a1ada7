#pragma once

#include <chrono>
#include <functional>

namespace zel::test {

// How long a wait may take before the test calls it a hang. Only a hang reaches it: a wait returns
// as soon as its condition holds, and on a loaded machine a correct answer may take many seconds.
inline constexpr std::chrono::milliseconds kHangLimit = std::chrono::seconds(120);

// Checks `condition` until it holds and tells whether it did; false only once `limit` has passed,
// after one last check. Between checks it calls `idle`, by default a sleep of a few milliseconds;
// tests with a Qt event loop pass one that runs the loop for a moment (see QtWaitUntil.h).
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kHangLimit,
    const std::function<void()>& idle = {});

} // namespace zel::test
