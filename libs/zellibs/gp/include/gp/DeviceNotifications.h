#pragma once

#include "oslayer/DeviceEvents.h"

#include <string>
#include <vector>

namespace ZEL::GP {

// Receives the device-change notifications. Calls come on the thread that started the library,
// with the listener lock held; a listener may add or remove listeners during a call.
class DeviceNotificationListener {
public:
    virtual ~DeviceNotificationListener() = default;
    // Every arrival or removal that is not a volume event.
    virtual void onDeviceChange(bool removed) = 0;
    // Device-interface events, right after onDeviceChange.
    virtual void onDeviceInterfaceChange(bool removed, const zel::os::DeviceEvent& broadcast) = 0;
    // Volume events, once per drive letter of the event, in letter order.
    virtual void onVolumeChange(bool removed, const char* driveLetter) = 0;
};

// The one listener of the system: forwards volume changes to the volume table.
class DeviceNotificationHelper : public DeviceNotificationListener {
public:
    void onDeviceChange(bool) override {}
    void onDeviceInterfaceChange(bool, const zel::os::DeviceEvent&) override {}
    void onVolumeChange(bool removed, const char* driveLetter) override;
};

// The notification window: registered for the system's device-change broadcasts. Starting twice
// is harmless; true when it is started.
bool startDeviceNotifications();
void stopDeviceNotifications();
bool deviceNotificationsStarted();

// "ZEL-XXXX-DeviceNotificationWindow" with the application code; empty when not started.
std::string deviceNotificationWindowTitle();

// The window's message handling, for the event loop of the thread that started the library: the
// descriptor is readable while broadcasts wait (-1 when not started), and the call hands every
// waiting broadcast to the listeners. Must run on that thread.
// The broadcasts handed out are returned, in arrival order, for the thread's other message filters.
int deviceNotificationWaitHandle();
std::vector<zel::os::DeviceEvent> processPendingDeviceEvents();

void addDeviceNotificationListener(DeviceNotificationListener* listener);
void removeDeviceNotificationListener(DeviceNotificationListener* listener);

} // namespace ZEL::GP
