#pragma once

#include "ContentDeploymentOrchestrator.h"
#include "ProductInstallation.h"

#include <mutex>
#include <set>

namespace zel::cloud::client {

// Takes the library dialog's request, refuses a product that is busy, registers the library and
// tells the user how it ended. Lives on the worker thread.
class RealContentDeploymentOrchestrator : public ContentDeploymentOrchestrator {
    Q_OBJECT
public:
    RealContentDeploymentOrchestrator(IEasyPAL& easyPal, ContentInstallation& installation, InstalledProductsScan& scan,
        ProductInstallationsModel& installations, OwnedProductsModel& ownedProducts);

    void installLibraryByUpid(const zel::commons::UPID& upid, const QString& path) override;

private:
    void onInstallationChanged(
        const zel::commons::UPID& upid, const ProductInstallation& before, const ProductInstallation& after);

    IEasyPAL& m_easyPal;
    ContentInstallation& m_installation;
    InstalledProductsScan& m_scan;
    ProductInstallationsModel& m_installations;
    OwnedProductsModel& m_ownedProducts;
    std::mutex m_mutex; // guards only the set; never held while calling another object
    std::set<zel::commons::UPID> m_deploying;
};

} // namespace zel::cloud::client
