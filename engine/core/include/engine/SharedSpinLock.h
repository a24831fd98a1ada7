#pragma once

#include <atomic>
#include <cstdint>

namespace ZEL::PX3 {

// A reader-writer lock for the engine's product and update data whose test costs one atomic
// exchange: shared holders count up while no exclusive holder exists; an exclusive holder needs
// neither. Waiting retries every 10 ms (the holders are scans that run for seconds).
class SharedSpinLock {
public:
    bool lockShared(bool wait) { return tryOnce(false) || (wait && acquire(false, wait)); }
    bool lockExclusive(bool wait) { return tryOnce(true) || (wait && acquire(true, wait)); }
    void unlockShared()
    {
        takeSpin();
        if (m_readers != 0)
            --m_readers;
        releaseSpin();
    }
    void unlockExclusive()
    {
        takeSpin();
        m_writer = false;
        releaseSpin();
    }

    // Acquires on construction and releases at its end, when it got the lock.
    class Guard {
    public:
        Guard(SharedSpinLock& lock, bool exclusive, bool wait)
            : m_lock(lock)
            , m_exclusive(exclusive)
            , m_owns(exclusive ? lock.lockExclusive(wait) : lock.lockShared(wait))
        {
        }
        ~Guard()
        {
            if (m_owns)
                m_exclusive ? m_lock.unlockExclusive() : m_lock.unlockShared();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        bool owns() const { return m_owns; }
        explicit operator bool() const { return m_owns; }

    private:
        SharedSpinLock& m_lock;
        bool m_exclusive;
        bool m_owns;
    };

private:
    bool acquire(bool exclusive, bool wait);
    bool tryOnce(bool exclusive)
    {
        takeSpin();
        const bool free = !m_writer && (!exclusive || m_readers == 0);
        if (free) {
            if (exclusive)
                m_writer = true;
            else
                ++m_readers;
        }
        releaseSpin();
        return free;
    }
    void takeSpin()
    {
        // Held for a few instructions only.
        while (m_spin.exchange(true, std::memory_order_acquire))
            spinWait();
    }
    static void spinWait();
    void releaseSpin() { m_spin.store(false, std::memory_order_release); }

    std::atomic<bool> m_spin{false};
    std::uint32_t m_readers = 0;
    bool m_writer = false;
};

} // namespace ZEL::PX3
