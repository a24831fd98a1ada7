#pragma once

namespace zel::cloud::client {

class DeploymentOrchestrator;
class DownloadListModel;

// What the product keywords act on; owns nothing.
struct ProductKeywordContext {
    DeploymentOrchestrator& orchestrator;
    DownloadListModel& fullProductsModel; // "Not installed"
    DownloadListModel& updatesModel; // "Available updates"
    DownloadListModel& installedProductsModel; // installed products
};

} // namespace zel::cloud::client
