#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace zel::os {

// WM_DEVICECHANGE events and the broadcast header's device types.
namespace DeviceEventCode {
constexpr std::uint32_t Arrival = 0x8000;
constexpr std::uint32_t RemoveComplete = 0x8004;
} // namespace DeviceEventCode
namespace DeviceKind {
constexpr std::uint32_t Volume = 2;
constexpr std::uint32_t DeviceInterface = 5;
} // namespace DeviceKind

// The event type under which a DeviceEvent reaches Qt's native event filters (the form a
// WM_DEVICECHANGE message takes on this platform).
constexpr char kDeviceEventNativeType[] = "zel_device_change";

struct DeviceEvent {
    std::uint32_t event = DeviceEventCode::Arrival;
    std::uint32_t deviceType = DeviceKind::Volume;
    std::uint32_t unitMask = 0; // volumes: bit 0 is drive A
};

// The device-change broadcasts that a notification window of this process receives: arrivals and
// removals of mounted images (folders of <system root>/mounts/ created or removed, by this or any
// other process) and whatever broadcastDeviceEvent sends. The owner's event loop waits for
// waitHandle() to become readable and then takes the events, on the owner's thread.
class DeviceNotificationReceiver {
public:
    DeviceNotificationReceiver();
    ~DeviceNotificationReceiver();
    DeviceNotificationReceiver(const DeviceNotificationReceiver&) = delete;
    DeviceNotificationReceiver& operator=(const DeviceNotificationReceiver&) = delete;

    // False when the registration failed (no watch, no queue).
    bool isValid() const;
    // A file descriptor that is readable while events wait (for poll, or a socket notifier).
    int waitHandle() const;
    // The waiting events in arrival order, without blocking.
    std::vector<DeviceEvent> takeEvents();

    // Queues an event for this receiver; any thread.
    void post(const DeviceEvent& event);

private:
    void readWatch(std::vector<DeviceEvent>& out);

    std::mutex m_mutex;
    std::deque<DeviceEvent> m_queue;
    int m_poll = -1;
    int m_wake = -1;
    int m_watch = -1;
};

// BroadcastSystemMessage(WM_DEVICECHANGE) inside the process: every live receiver gets the event.
// Any thread; a drive added to the table is announced this way.
void broadcastDeviceEvent(const DeviceEvent& event);

} // namespace zel::os
