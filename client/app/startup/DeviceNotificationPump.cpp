#include "startup/DeviceNotificationPump.h"

#include "gp/DeviceNotifications.h"

#include <QSocketNotifier>

namespace zel::cloud::client {

DeviceNotificationPump::DeviceNotificationPump(QObject* parent)
    : QObject(parent)
{
    const int handle = ZEL::GP::deviceNotificationWaitHandle();
    if (handle < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [] { ZEL::GP::processPendingDeviceEvents(); });
}

DeviceNotificationPump::~DeviceNotificationPump() = default;

bool DeviceNotificationPump::isActive() const { return m_notifier && m_notifier->isEnabled(); }

} // namespace zel::cloud::client
