#include "testsupport/WaitUntil.h"

#include <thread>

namespace zel::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
    const std::function<void()>& idle)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // The condition is checked once more after the limit: a slow idle step must not turn a
        // success into a failure.
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        if (idle)
            idle();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace zel::test
