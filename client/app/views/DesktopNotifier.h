#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace zel::cloud::client {

class SystemTray;

// Shows texts from the service as balloon messages of the tray icon.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // The tray is both the parent and the icon that shows the balloons.
    explicit DesktopNotifier(SystemTray* tray);

public slots:
    void showServerNotification(const QString& text);

private:
    QPointer<SystemTray> m_tray;
};

} // namespace zel::cloud::client
