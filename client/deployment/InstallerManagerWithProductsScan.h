#pragma once

#include "InstallerManager.h"
#include "InstalledProductsScan.h"

#include <mutex>
#include <set>

namespace zel::cloud::client {
class IProductReinstallationModel;
}

namespace zel::cloud::client {

// The installer queue as the deployment sees it: a success counts only once a scan of the
// installed products lists the product with the version just installed.
class InstallerManagerWithProductsScan : public InstallerManager {
    Q_OBJECT
public:
    InstallerManagerWithProductsScan(InstallerManager& inner, InstalledProductsScan& scan,
        IProductReinstallationModel& reinstallation, QObject* parent = nullptr);

    int processingState() const override;
    void enqueue(const QList<InstallableArtifact>& artifacts) override;

private:
    void innerSucceeded(const InstallableArtifact& artifact);
    void scanFinished();

    InstallerManager& m_inner;
    InstalledProductsScan& m_scan;
    IProductReinstallationModel& m_reinstallation;
    std::mutex m_mutex;
    std::set<InstallableArtifact> m_pending;
};

} // namespace zel::cloud::client
