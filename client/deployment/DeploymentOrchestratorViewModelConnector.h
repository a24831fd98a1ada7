#pragma once

#include <QObject>

namespace zel::cloud::client {
class DeploymentOrchestrator;
class DeploymentOrchestratorViewModel;
class ProductReinstallationModel;
}

namespace zel::cloud::client {

// Hands the deployment requests of the views to the orchestrator. Until its own issue lands it connects nothing.
class DeploymentOrchestratorViewModelConnector : public QObject {
    Q_OBJECT
public:
    DeploymentOrchestratorViewModelConnector(
        DeploymentOrchestratorViewModel&, DeploymentOrchestrator&, ProductReinstallationModel&)
    {
    }
};

} // namespace zel::cloud::client
