#pragma once

#include <QObject>

namespace zel::cloud::client {
class OrvaneRpcNotificationServer;
class ContentInstallation;
class InstallerManager;
}

namespace zel::cloud::client {

// Announces every finished installation, first or repeated, of products and content libraries.
// Connects the signals of the objects it is built from; it owns nothing.
class OrvaneRpcNotificationServerConnector : public QObject {
public:
    OrvaneRpcNotificationServerConnector(OrvaneRpcNotificationServer&, ContentInstallation&, InstallerManager&);
};

} // namespace zel::cloud::client
