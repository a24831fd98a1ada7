/*
 * Passes a text to the tray icon as an information balloon, asking for ten seconds, and drops it
 * silently when tray or icon is missing.
 */
#include "views/DesktopNotifier.h"

#include "views/SystemTray.h"

#include <QSystemTrayIcon>

namespace zel::cloud::client {

DesktopNotifier::DesktopNotifier(SystemTray* tray)
    : QObject(tray)
    , m_tray(tray)
{
}

void DesktopNotifier::showServerNotification(const QString& text)
{
    if (!m_tray || !m_tray->trayIcon())
        return;
    m_tray->trayIcon()->showMessage(
        QStringLiteral("Realtime notification"), text, QSystemTrayIcon::Information, 10000);
}

} // namespace zel::cloud::client
