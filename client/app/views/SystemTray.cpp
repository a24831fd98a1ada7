/*
 * Shows the tray icon with its menu and turns clicks into signals. Menu choices arrive in
 * menuAction(), while a double click on the icon is handled by the lambda in the constructor. The
 * icon belongs to the parent and the menu to this object, so the destructor has to separate them.
 */
#include "views/SystemTray.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace zel::cloud::client {

SystemTray::SystemTray(QObject* parent)
    : QObject(parent)
{
    m_icon.addFile(QStringLiteral(":/images/ClientWin.png"));
    m_icon.setIsMask(true);
    m_trayIcon = new QSystemTrayIcon(m_icon, parent);
    m_aboutAction = new QAction(tr("About"), this);
    m_quitAction = new QAction(tr("Quit"), this);
    m_aboutAction->setEnabled(true);
    // setContextMenu() does not take ownership, so the menu is held here.
    m_menu = std::make_unique<QMenu>();
    m_menu->addAction(m_aboutAction);
    m_menu->addAction(m_quitAction);
    m_trayIcon->setContextMenu(m_menu.get());
    m_trayIcon->setVisible(true);
    connect(m_menu.get(), &QMenu::triggered, this, &SystemTray::menuAction);
    connect(
        m_trayIcon.data(), &QSystemTrayIcon::activated, m_trayIcon.data(),
        [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick)
                emit openClient();
        },
        Qt::DirectConnection);
}

SystemTray::~SystemTray()
{
    // The icon outlives the tray (it belongs to the application object) and must not keep
    // pointing to the menu deleted here.
    if (m_trayIcon)
        m_trayIcon->setContextMenu(nullptr);
}

void SystemTray::menuAction(QAction* action)
{
    // Actions are told apart by pointer, so translated labels do not matter. About asks for the
    // client to open first.
    if (action == m_aboutAction) {
        emit openClient();
        emit aboutClient();
    } else if (action == m_quitAction) {
        emit quitClient();
    }
}

void SystemTray::showMessage(const QString& title, const QString& message)
{
    // Null once the parent has deleted the icon. The message time is 10000 ms.
    if (m_trayIcon)
        m_trayIcon->showMessage(title, message, QSystemTrayIcon::Information, 10000);
}

} // namespace zel::cloud::client
