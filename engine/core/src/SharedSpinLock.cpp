/*
 * Takes the lock by repeating tryOnce, sleeping ten milliseconds between attempts, or gives up
 * after one failed try when wait is false.
 */
#include "engine/SharedSpinLock.h"

#include <chrono>
#include <thread>

namespace ZEL::PX3 {

void SharedSpinLock::spinWait()
{
    std::this_thread::yield();
}

bool SharedSpinLock::acquire(bool exclusive, bool wait)
{
    while (!tryOnce(exclusive)) {
        if (!wait)
            return false;
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace ZEL::PX3
