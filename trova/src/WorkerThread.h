#pragma once

#include "TrackingConfiguration.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zel::trova {

// The one worker of the process: it sends the queue in batches of 50, the alias first, and
// pauses after a failure. It holds its mutex for a whole pass, the upload's wait included.
class WorkerThread {
public:
    static WorkerThread& instance();

    // Once per process; later calls do nothing.
    void start();
    // Stops the loop, lets it send until the deadline and joins it; nothing when never started.
    void stop(std::chrono::steady_clock::time_point deadline);
    // Wakes the worker: an event was queued, sending was switched on or the worker is stopped.
    void notify();
    void setSendingEnabled(bool enabled);

private:
    using Clock = std::chrono::steady_clock;
    WorkerThread() = default;

    void run();
    void sendingPass(std::unique_lock<std::mutex>& lock);
    bool upload(const std::string& json, std::unique_lock<std::mutex>& lock);
    // Until woken, stopped or the time point; see notify().
    void waitForWake(std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point> until);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_woken{false};
    bool m_running = false;
    bool m_started = false;
    Clock::time_point m_deadline{};
    std::chrono::milliseconds m_pause{0};
    bool m_sendingEnabled = true;
    bool m_aliasSent = false;
    TrackingConfiguration m_configuration;
    std::thread m_thread;
};

} // namespace zel::trova
