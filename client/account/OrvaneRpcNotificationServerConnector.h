#pragma once

#include <QObject>

namespace zel::cloud::client {
class OrvaneRpcNotificationServer;
class ContentInstallation;
class InstallerManager;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class OrvaneRpcNotificationServerConnector : public QObject {
    Q_OBJECT
public:
    OrvaneRpcNotificationServerConnector(OrvaneRpcNotificationServer&, ContentInstallation&, InstallerManager&) {}
};

} // namespace zel::cloud::client
