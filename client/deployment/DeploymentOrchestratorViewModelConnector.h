#pragma once

#include <QObject>

namespace zel::cloud::client {
class DeploymentOrchestrator;
class DeploymentOrchestratorViewModel;
class ProductReinstallationModel;
}

namespace zel::cloud::client {

// Hands the views' deployment requests to the orchestrator and the reinstallation flags to their
// model; both live on the worker thread, so the requests are queued in the order they were made.
class DeploymentOrchestratorViewModelConnector : public QObject {
    Q_OBJECT
public:
    DeploymentOrchestratorViewModelConnector(DeploymentOrchestratorViewModel& viewModel,
        DeploymentOrchestrator& orchestrator, ProductReinstallationModel& reinstallation);
};

} // namespace zel::cloud::client
