/*
 * The public face of the client: it holds the start options and passes events, properties and
 * switches on to the queue and the worker. An event travels from track through the consent check
 * into the queue, from which the worker sends it. shutdown undoes initialize in a fixed order.
 */
#include "trova/Trova.h"

#include "BuildSettings.h"
#include "EventQueue.h"
#include "Sender.h"
#include "StartUp.h"
#include "WorkerThread.h"
#include "trova/internal/StartOptions.h"

#include <mutex>
#include <thread>

namespace zel::trova {

namespace {

std::mutex& optionsMutex()
{
    static std::mutex mutex;
    return mutex;
}

StartOptions& options()
{
    static StartOptions* current = new StartOptions;
    return *current;
}

} // namespace

StartOptions::StartOptions()
    : configurationUrl(build::configurationUrl())
{
}

void setStartOptions(const StartOptions& startOptions)
{
    std::lock_guard<std::mutex> lock(optionsMutex());
    options() = startOptions;
}

const StartOptions& startOptions()
{
    // Set before initialize and left alone while the client runs.
    return options();
}

// True means queued, not sent. The event is enqueued before the worker is notified, so a woken
// worker can find it.
bool track(Event event)
{
    if (!isEnabled())
        return false;
    EventQueue::instance().enqueue(std::move(event));
    WorkerThread::instance().notify();
    return true;
}

void setSuperProperty(const std::string& name, Value value)
{
    EventQueue::instance().setStaticProperty(name, std::move(value));
}

void setDynamicSuperProperty(const std::string& name, std::function<Value()> generator)
{
    EventQueue::instance().setDynamicProperty(name, std::move(generator));
}

void setCacheFile(const std::string& path, std::size_t limit)
{
    EventQueue::instance().setCacheFile(path, limit, "Session ID");
}

void setSendingEnabled(bool enabled)
{
    WorkerThread::instance().setSendingEnabled(enabled);
}

// The worker keeps sending during the grace time. The cache is saved after the worker has stopped,
// so a batch it put back is included. The reset comes last: a process that dies earlier leaves its
// marker set and counts as abnormally terminated.
void shutdown()
{
    if (sendsApplicationEnd())
        track(Event("Application end"));
    const auto deadline = std::chrono::steady_clock::now() + startOptions().shutdownGrace;
    while (std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(startOptions().shutdownStep);
    beginShutdown();
    Sender::instance().cancelAndWait();
    WorkerThread::instance().stop(deadline);
    EventQueue::instance().saveCache();
    resetStartUpState();
}

} // namespace zel::trova
