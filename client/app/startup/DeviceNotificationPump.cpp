#include "startup/DeviceNotificationPump.h"

#include "gp/DeviceNotifications.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

namespace zel::cloud::client {

DeviceNotificationPump::DeviceNotificationPump(QObject* parent)
    : QObject(parent)
{
    const int handle = ZEL::GP::deviceNotificationWaitHandle();
    if (handle < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [] {
        // The platform library's listeners first, then the application's native event filters,
        // which see each broadcast as a device-change message.
        for (zel::os::DeviceEvent event : ZEL::GP::processPendingDeviceEvents()) {
            long result = 0;
            if (auto* dispatcher = QAbstractEventDispatcher::instance())
                dispatcher->filterNativeEvent(QByteArray(zel::os::kDeviceEventNativeType), &event, &result);
        }
    });
}

DeviceNotificationPump::~DeviceNotificationPump() = default;

bool DeviceNotificationPump::isActive() const { return m_notifier && m_notifier->isEnabled(); }

} // namespace zel::cloud::client
