#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QString>

#include <memory>

class QAction;
class QMenu;

namespace zel::cloud::client {

// The client's icon in the notification area, with the menu "About" and "Quit" (translated when the
// tray is built). Turns the user's choices into openClient, aboutClient and quitClient; a double
// click opens the client. Lives on the GUI thread.
class SystemTray : public QObject {
    Q_OBJECT
public:
    explicit SystemTray(QObject* parent);
    ~SystemTray() override;

    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    QMenu* menu() const { return m_menu.get(); }

    Q_INVOKABLE void showMessage(const QString& title, const QString& message);

public slots:
    void menuAction(QAction* action);

signals:
    void quitClient();
    void openClient();
    void aboutClient();

private:
    // A child of the tray's parent, so that it lives as long as the application object.
    QPointer<QSystemTrayIcon> m_trayIcon;
    QAction* m_quitAction;
    QAction* m_aboutAction;
    std::unique_ptr<QMenu> m_menu;
    QIcon m_icon;
};

} // namespace zel::cloud::client
