/*
 * Implements deploy, the one pure virtual method of its base, with an empty body; the other
 * requests are already empty there, and the constructor arguments are dropped.
 */
#pragma once

#include "DeploymentOrchestrator.h"

namespace zel::cloud::client {

// Deploys nothing.
class DoNothingDeploymentOrchestrator : public DeploymentOrchestrator {
public:
    DoNothingDeploymentOrchestrator(IEasyPAL&, DownloadScheduler&, InstallerManagerWithProductsScan&, ProductDownloadsModel&, ProductInstallationsModel&, OwnedProductsModel&, DiskSpaceChecker&, InstalledProductsModel&, RelevantProductsModel&) {}

    void deploy(zel::commons::DownloadID) override {}
};

} // namespace zel::cloud::client
