#pragma once

#include <QObject>

namespace zel::cloud::client {
class ContentDeploymentOrchestrator;
class ContentInstallation;
class ContentInstallationViewModel;
}

namespace zel::cloud::client {

// Joins the library dialog to the installation: the folder check runs at once on the GUI thread,
// the installation request is queued to the worker thread.
class ContentInstallationViewModelConnector : public QObject {
    Q_OBJECT
public:
    ContentInstallationViewModelConnector(
        ContentInstallation& installation, ContentDeploymentOrchestrator& orchestrator, ContentInstallationViewModel& viewModel);
};

} // namespace zel::cloud::client
