#include "engine/SharedSpinLock.h"

#include <chrono>
#include <thread>

namespace ZEL::PX3 {

void SharedSpinLock::takeSpin()
{
    // Held for a few instructions only.
    while (m_spin.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();
}

bool SharedSpinLock::tryOnce(bool exclusive)
{
    takeSpin();
    bool taken = false;
    if (!m_writer && (!exclusive || m_readers == 0)) {
        if (exclusive)
            m_writer = true;
        else
            ++m_readers;
        taken = true;
    }
    releaseSpin();
    return taken;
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

void SharedSpinLock::unlockShared()
{
    takeSpin();
    if (m_readers != 0)
        --m_readers;
    releaseSpin();
}

void SharedSpinLock::unlockExclusive()
{
    takeSpin();
    m_writer = false;
    releaseSpin();
}

SharedSpinLock::Guard::Guard(SharedSpinLock& lock, bool exclusive, bool wait)
    : m_lock(lock), m_exclusive(exclusive), m_owns(lock.acquire(exclusive, wait))
{
}

SharedSpinLock::Guard::~Guard()
{
    if (!m_owns)
        return;
    if (m_exclusive)
        m_lock.unlockExclusive();
    else
        m_lock.unlockShared();
}

} // namespace ZEL::PX3
