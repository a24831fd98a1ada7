#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace zel::cloud::client {

// Serves the platform library's device-notification window from the Qt event loop of the thread
// that started the library: whenever broadcasts wait, they are handed to the library's listeners.
// Does nothing when the library's notifications are not started.
class DeviceNotificationPump : public QObject {
    Q_OBJECT
public:
    explicit DeviceNotificationPump(QObject* parent = nullptr);
    ~DeviceNotificationPump() override;

    bool isActive() const;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace zel::cloud::client
