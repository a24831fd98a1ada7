#pragma once

#include <QObject>

namespace zel::cloud::client {
class ContentDeploymentOrchestrator;
class ContentInstallation;
class ContentInstallationViewModel;
}

namespace zel::cloud::client {

// Joins the content-installation view model to the installation. Until its own issue lands it connects nothing.
class ContentInstallationViewModelConnector : public QObject {
    Q_OBJECT
public:
    ContentInstallationViewModelConnector(ContentInstallation&, ContentDeploymentOrchestrator&, ContentInstallationViewModel&) {}
};

} // namespace zel::cloud::client
