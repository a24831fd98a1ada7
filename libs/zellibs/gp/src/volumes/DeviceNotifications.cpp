// The device-change window: receives the broadcasts and hands them to the listeners.
#include "gp/DeviceNotifications.h"

#include "common/LibraryParts.h"
#include "gp/Library.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace ZEL::GP {

namespace {

// The three fields change together: a receiver is held exactly while started is true, and the
// title is cleared on stop.
struct Window {
    std::unique_ptr<zel::os::DeviceNotificationReceiver> receiver;
    std::string title;
    bool started = false;
};

Window g_window;
// Recursive because listeners are called with the lock held and may add or remove listeners from
// within the call.
std::recursive_mutex g_listenerMutex;
// The pointers are not owned. A listener must be removed before it is destroyed, or the next event
// calls a dead object.
std::vector<DeviceNotificationListener*> g_listeners;

// Takes the code as four characters, highest byte first: 0x41424344 gives
// "ZEL-ABCD-DeviceNotificationWindow". Control characters are shown as '?'.
std::string titleFor(std::uint32_t code)
{
    std::string title = "ZEL-";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>((code >> shift) & 0xFF);
        title += byte < 0x20 ? '?' : static_cast<char>(byte);
    }
    return title + "-DeviceNotificationWindow";
}

// Each set bit stands for a drive letter, counted from 'A': mask 0x5 reports A and C one after the
// other.
void deliverVolumeEvent(bool removed, std::uint32_t unitMask)
{
    for (int bit = 0; bit < 32; ++bit) {
        if (!(unitMask & (1u << bit)))
            continue;
        // Listeners get a pointer to this single character with no terminating zero behind it, so
        // they must not read it as a string.
        const char letter = static_cast<char>('A' + bit);
        std::lock_guard<std::recursive_mutex> lock(g_listenerMutex);
        // An index is used because a callback may change the list, which would invalidate
        // iterators.
        for (std::size_t i = 0; i < g_listeners.size(); ++i)
            g_listeners[i]->onVolumeChange(removed, &letter);
    }
}

void deliverInterfaceEvent(bool removed, const zel::os::DeviceEvent& event)
{
    std::lock_guard<std::recursive_mutex> lock(g_listenerMutex);
    for (std::size_t i = 0; i < g_listeners.size();) {
        DeviceNotificationListener* listener = g_listeners[i];
        listener->onDeviceChange(removed);
        // The first callback may have removed the listener or even destroyed it, so the second is
        // made only if its pointer is still in place. Comparing the pointers does not touch the
        // object.
        if (i < g_listeners.size() && g_listeners[i] == listener)
            listener->onDeviceInterfaceChange(removed, event);
        // A listener that removed itself leaves its successor at its place: do not skip that one.
        if (i < g_listeners.size() && g_listeners[i] == listener)
            ++i;
    }
}

void deliverOtherEvent(bool removed)
{
    std::lock_guard<std::recursive_mutex> lock(g_listenerMutex);
    for (std::size_t i = 0; i < g_listeners.size(); ++i)
        g_listeners[i]->onDeviceChange(removed);
}

// Passes on completed arrivals and removals only. Other events reach no listener, though
// processPendingDeviceEvents still returns them to its caller.
void dispatch(const zel::os::DeviceEvent& event)
{
    if (event.event != zel::os::DeviceEventCode::Arrival && event.event != zel::os::DeviceEventCode::RemoveComplete)
        return;
    const bool removed = event.event == zel::os::DeviceEventCode::RemoveComplete;
    switch (event.deviceType) {
    case zel::os::DeviceKind::Volume:
        deliverVolumeEvent(removed, event.unitMask);
        break;
    case zel::os::DeviceKind::DeviceInterface:
        deliverInterfaceEvent(removed, event);
        break;
    default:
        deliverOtherEvent(removed);
        break;
    }
}

} // namespace

bool startDeviceNotifications()
{
    if (g_window.started)
        return true;
    // Kept local until it proves valid, so a failed start leaves g_window unchanged and can be
    // tried again.
    auto receiver = std::make_unique<zel::os::DeviceNotificationReceiver>();
    if (!receiver->isValid())
        return false;
    g_window.receiver = std::move(receiver);
    g_window.title = titleFor(applicationCode());
    g_window.started = true;
    return true;
}

void stopDeviceNotifications()
{
    if (!g_window.started)
        return;
    g_window.receiver.reset();
    g_window.title.clear();
    g_window.started = false;
}

bool deviceNotificationsStarted() { return g_window.started; }

std::string deviceNotificationWindowTitle() { return g_window.title; }

// The receiver exists only while started, so -1 stands for no handle.
int deviceNotificationWaitHandle() { return g_window.started ? g_window.receiver->waitHandle() : -1; }

// Listeners run inside this call, on the calling thread and in the order of the events, before the
// same events are returned.
std::vector<zel::os::DeviceEvent> processPendingDeviceEvents()
{
    if (!g_window.started)
        return {};
    // The events are held in a local list, so the loop can go on even if a listener stops the
    // notifications and the receiver is destroyed.
    std::vector<zel::os::DeviceEvent> events = g_window.receiver->takeEvents();
    for (const zel::os::DeviceEvent& event : events)
        dispatch(event);
    return events;
}

// Duplicates are not checked: a listener added twice is called twice for an event.
void addDeviceNotificationListener(DeviceNotificationListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(g_listenerMutex);
    g_listeners.push_back(listener);
}

// Drops every entry for this listener, including duplicates; an unknown pointer changes nothing.
void removeDeviceNotificationListener(DeviceNotificationListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(g_listenerMutex);
    g_listeners.erase(std::remove(g_listeners.begin(), g_listeners.end(), listener), g_listeners.end());
}

namespace detail {

bool createDeviceChangeWindow() { return startDeviceNotifications(); }
void destroyDeviceChangeWindow() { stopDeviceNotifications(); }

} // namespace detail

} // namespace ZEL::GP
