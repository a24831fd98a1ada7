/*
 * Accepts the content orchestrator's five collaborators, keeps none of them and overrides no
 * method of its base.
 */
#pragma once

#include "ContentDeploymentOrchestrator.h"

namespace zel::cloud::client {

// Deploys nothing.
class DoNothingContentDeploymentOrchestrator : public ContentDeploymentOrchestrator {
public:
    DoNothingContentDeploymentOrchestrator(IEasyPAL&, ContentInstallation&, InstalledProductsScan&, ProductInstallationsModel&, OwnedProductsModel&) {}
};

} // namespace zel::cloud::client
