#pragma once

#include <QObject>

namespace zel::cloud::client {

// Shows desktop notifications through the tray icon.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject* parent) : QObject(parent) {}
};

} // namespace zel::cloud::client
