#include "OrvaneRpcNotificationServerConnector.h"

#include "ContentInstallation.h"
#include "InstallerManager.h"
#include "OrvaneRpcNotificationServer.h"

namespace zel::cloud::client {

OrvaneRpcNotificationServerConnector::OrvaneRpcNotificationServerConnector(
    OrvaneRpcNotificationServer& server, ContentInstallation& contentInstallation, InstallerManager& installerManager)
{
    // The handlers run on this connector's thread, the one thread that touches the socket.
    const auto publish = [&server](const InstallableArtifact& artifact, bool) {
        server.publishInstallationDone(artifact.upid);
    };
    connect(&contentInstallation, &ContentInstallation::succeeded, this, publish);
    connect(&installerManager, &InstallerManager::succeeded, this, publish);
}

} // namespace zel::cloud::client
