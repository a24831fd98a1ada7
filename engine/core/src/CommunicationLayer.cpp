/*
 * Carries engine events from the threads that raise them to the listeners that started the
 * operations. Operation events are queued under one mutex; a later pump pass takes the whole queue
 * and calls the listener found for each operation id, on the pumping thread. The listener table,
 * the set of unregistered listeners and the pump thread's id share a second mutex. m_calling holds
 * the listener being called, so that unregistering from another thread can wait for that call to
 * end.
 */
#include "engine/StaticCommunicator.h"

namespace ZEL::PA {

void ClientBase::onNotification(std::uint32_t, const NotificationData&) {}

ClientBase::~ClientBase()
{
    unregisterOperationListener(this);
}

// Broadcasts run at once on the calling thread and bypass the event queue.
void CommunicationLayer::onNotification(std::uint32_t kind, const NotificationData& data)
{
    for (ClientBase* listener : broadcastListeners)
        listener->onNotification(kind, data);
}

void CommunicationLayer::onOperationEvent(const tOperationStatus& status, eError error, const OperationData& data)
{
    // The data is copied because the event is read in a later pass, when the caller's reference
    // may be gone.
    Event event{status, error, std::make_shared<OperationData>(data)};
    std::lock_guard<std::mutex> lock(eventQueueMutex);
    eventQueue.push_back(std::move(event));
}

void CommunicationLayer::pumpNotifications()
{
    std::vector<Event> taken;
    {
        std::unique_lock<std::mutex> lock(eventQueueMutex, std::try_to_lock);
        if (!lock.owns_lock())
            return; // an engine thread is queueing: the events wait for the next pass
        // The swap empties the queue in one step, so events raised while listeners run wait for
        // the next pass.
        taken.swap(eventQueue);
    }
    {
        std::lock_guard<std::mutex> lock(listenerMutex);
        m_pumpThread = std::this_thread::get_id();
    }
    for (const Event& event : taken) {
        ClientBase* listener = nullptr;
        {
            std::lock_guard<std::mutex> lock(listenerMutex);
            const auto found = operationListeners.find(event.status.operationId);
            if (found == operationListeners.end())
                continue;
            listener = found->second;
            // The entry goes before the call, so hasListener is already false while the listener
            // handles its last event.
            if (event.status.message == MessageFinished)
                operationListeners.erase(found);
            // A listener unregistered after this pass took its events is not called either.
            if (listener == nullptr || listener == this || m_unregistered.count(listener) != 0)
                continue;
            // Set under listenerMutex: an unregisterListener that takes the mutex later sees the
            // call and waits, and one that took it earlier made this pass skip the listener.
            m_calling.store(listener);
        }
        // No mutex is held here, so a listener may start operations or unregister itself without a
        // deadlock.
        listener->onOperationEvent(event.status, event.error, *event.data);
        m_calling.store(nullptr);
        // m_calling is cleared before m_waiters is read, while a waiter raises m_waiters before it
        // reads m_calling. At least one side sees the other's change, so no wake-up is lost.
        if (m_waiters.load() != 0) {
            std::lock_guard<std::mutex> lock(m_callMutex);
            m_callDone.notify_all();
        }
    }
}

eError CommunicationLayer::registerOperationListener(ClientBase* listener, std::uint32_t& operationId, bool wait,
    const std::function<eError(std::uint32_t&)>& start)
{
    // A waiting start gets no table entry, so the pump drops events queued for its id.
    if (wait)
        return start(operationId);
    // Held across the start: otherwise the pump could look up the new id before its entry exists
    // and drop the first event.
    std::lock_guard<std::mutex> lock(listenerMutex);
    const eError result = start(operationId);
    if (result == ERROR_NO_ERROR) {
        operationListeners.emplace(operationId, listener);
        // An address may be used again by a new listener.
        m_unregistered.erase(listener);
    }
    return result;
}

void CommunicationLayer::unregisterListener(ClientBase* listener)
{
    {
        std::lock_guard<std::mutex> lock(listenerMutex);
        for (auto it = operationListeners.begin(); it != operationListeners.end();)
            it = it->second == listener ? operationListeners.erase(it) : std::next(it);
        m_unregistered.insert(listener);
        if (m_pumpThread == std::this_thread::get_id())
            return; // called from inside a listener call: waiting would never end
    }
    std::unique_lock<std::mutex> lock(m_callMutex);
    ++m_waiters;
    // Only a call to this same listener blocks; while another one is being called the wait returns
    // at once.
    m_callDone.wait(lock, [&] { return m_calling.load() != listener; });
    --m_waiters;
}

bool CommunicationLayer::hasListener(std::uint32_t operationId) const
{
    std::lock_guard<std::mutex> lock(listenerMutex);
    return operationListeners.count(operationId) != 0;
}

} // namespace ZEL::PA
