/*
 * Declares a DeploymentOrchestrator that takes requests for one DownloadID, for one UPID or for
 * whole groups of products through its public overrides. A Lookup holds the result of searching
 * one place for a download, and Sources bundles three of them for one product. Besides references
 * to its collaborators the class keeps two pieces of its own state, m_parked and m_running, each
 * declared next to a mutex of its own.
 */
#pragma once

#include "DeploymentOrchestrator.h"
#include "InstallableArtifact.h"
#include "ProductDownloadsModel.h"

#include <QList>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace zel::cloud::client {
class IEasyPAL;
class DownloadScheduler;
class InstallerManager;
class ProductInstallationsModel;
struct ProductInstallation;
class OwnedProductsModel;
class DiskSpaceChecker;
class InstalledProductsModel;
class RelevantProductsModel;
}

namespace zel::cloud::client {

// Turns the user's requests into downloads and installations: checks the space for a whole
// request before it starts anything, follows the download and installation states of what it
// deploys, installs an update after the install medium it belongs to and tells the user.
class RealDeploymentOrchestrator : public DeploymentOrchestrator {
    Q_OBJECT
public:
    // Unscoped, so a value converts without a cast to the int that notifyDeploymentSucceeded and
    // downloadIdsOf take as their kind.
    enum Kind {
        FullProductDeployment = 1,
        UpdateDeployment = 2
    };

    // The owned and installed products are held for later requests; nothing reads them yet.
    RealDeploymentOrchestrator(IEasyPAL& easyPal, DownloadScheduler& scheduler, InstallerManager& installer,
        ProductDownloadsModel& downloads, ProductInstallationsModel& installations, OwnedProductsModel& owned,
        DiskSpaceChecker& diskSpace, InstalledProductsModel& installed, RelevantProductsModel& relevant,
        QObject* parent = nullptr);

    void deploy(zel::commons::DownloadID id) override;
    void deployAllFromNotInstalled() override;
    void deployAllFromAvailableUpdates() override;
    void pause(zel::commons::UPID upid) override;
    void cancel(zel::commons::UPID upid) override;

    // Both helpers are static: they work from the download passed in and need no orchestrator.
    static QString productDisplayName(const ProductDownload& download);
    static InstallableArtifact makeInstallableArtifact(const ProductDownload& download);

private:
    using Record = ProductDownloadsModel::Record;
    // A Lookup that nobody filled in counts as not found, because status starts at 1.
    struct Lookup {
        int status = 1; // 0 no entry yet, 1 an entry without a download, 2 found
        Record record;
        // Both tests count: a status of 2 with an empty record is still not found, so the record
        // can be used after a true result.
        bool found() const { return status == 2 && record; }
    };
    // The three lookups are independent of each other; ask found() on each before using its
    // record.
    struct Sources {
        Lookup primary, update, fallback;
    };
    enum Readiness {
        Deployable = 0,
        Busy = 1,
        InstalledThisRun = 2
    };

    void deployAll(const std::vector<zel::commons::UPID>& products, bool explicitRequest);
    void deployAllUpdates(const std::vector<zel::commons::UPID>& products, bool explicitRequest);
    Sources deploymentSources(const zel::commons::UPID& upid) const;
    Readiness deploymentReadiness(const ProductDownload& download) const;
    void deployProduct(const ProductDownload& download);
    void startInstallation(const InstallableArtifact& artifact);
    void notifyDeploymentSucceeded(int kind, const QString& name);
    // The optional keeps "no value" apart from any int, so no number has to be reserved for it.
    std::optional<int> findDeployment(const zel::commons::UPID& upid) const;
    std::optional<int> takeDeployment(const zel::commons::UPID& upid);
    bool isDeploying(const zel::commons::UPID& upid) const;
    QList<zel::commons::DownloadID> downloadIdsOf(int kind, const zel::commons::UPID& upid) const;

    bool spaceFor(const QList<zel::commons::DownloadID>& ids);
    void preventReinstall();
    void downloadStateChanged(const ProductDownload& download);
    void installationChanged(
        const zel::commons::UPID& upid, const ProductInstallation& before, const ProductInstallation& after);
    void retryParked();
    // Takes the list by value and returns it, so the caller's own list keeps its order.
    std::vector<zel::commons::UPID> sortedByDisplayName(std::vector<zel::commons::UPID> products) const;
    QString engineDisplayName(const zel::commons::UPID& upid) const;
    void tell(int severity, const QString& title, const QString& description);

    // The references are not owned: every object passed to the constructor has to outlive this
    // one.
    IEasyPAL& m_easyPal;
    DownloadScheduler& m_scheduler;
    InstallerManager& m_installer;
    ProductDownloadsModel& m_downloads;
    ProductInstallationsModel& m_installations;
    OwnedProductsModel& m_owned;
    DiskSpaceChecker& m_diskSpace;
    InstalledProductsModel& m_installed;
    RelevantProductsModel& m_relevant;

    std::mutex m_parkedMutex;
    // Each inner vector is one group of products, so separate groups stay apart.
    std::vector<std::vector<zel::commons::UPID>> m_parked;
    // Mutable so that const methods such as isDeploying and findDeployment are able to lock it.
    mutable std::mutex m_runningMutex;
    // A map holds one value per key, so a product has at most one entry at a time.
    std::map<zel::commons::UPID, int> m_running;
};

} // namespace zel::cloud::client
