#pragma once

#include <QObject>

namespace zel::cloud::client {

// A tray icon that shows nothing; its signals are the tray menu's choices.
class DummySystemTray : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void openClient();
    void quitClient();
    void aboutClient();
};

} // namespace zel::cloud::client
