/*
 * Wraps an installer queue and holds back its success signals until a products scan confirms them.
 * Enqueued artifacts are remembered in m_pending; a success from the queue starts a scan of that
 * product, and each finished scan checks the whole set and emits succeeded for the matches.
 * Enqueued, started, progress and failed pass straight through. m_mutex guards m_pending.
 */
#include "InstallerManagerWithProductsScan.h"

#include "IProductReinstallationModel.h"
#include "BaseLoggingCategories.h"

#include <algorithm>
#include <vector>

namespace zel::cloud::client {

InstallerManagerWithProductsScan::InstallerManagerWithProductsScan(InstallerManager& inner,
    InstalledProductsScan& scan, IProductReinstallationModel& reinstallation, QObject* parent)
    : InstallerManager(parent)
    , m_inner(inner)
    , m_scan(scan)
    , m_reinstallation(reinstallation)
{
    connect(&inner, &InstallerManager::enqueued, this, &InstallerManager::enqueued);
    connect(&inner, &InstallerManager::started, this, &InstallerManager::started);
    connect(&inner, &InstallerManager::progress, this, &InstallerManager::progress);
    connect(&inner, &InstallerManager::failed, this, &InstallerManager::failed);
    // The queue's own reinstall flag is dropped; scanFinished asks the reinstallation model
    // instead.
    connect(&inner, &InstallerManager::succeeded, this,
        [this](const InstallableArtifact& artifact, bool) { innerSucceeded(artifact); });
    connect(&scan, &InstalledProductsScan::finished, this, [this] { scanFinished(); });
}

// Counts the queue alone: this can be 0 while artifacts still wait for their scan.
int InstallerManagerWithProductsScan::processingState() const { return m_inner.processingState(); }

void InstallerManagerWithProductsScan::enqueue(const QList<InstallableArtifact>& artifacts)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const InstallableArtifact& artifact : artifacts)
            m_pending.insert(artifact);
    }
    // Called after the artifacts are in m_pending, because innerSucceeded starts no scan for an
    // artifact it cannot find there.
    m_inner.enqueue(artifacts);
}

void InstallerManagerWithProductsScan::innerSucceeded(const InstallableArtifact& artifact)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pending.count(artifact) != 0)
        m_scan.scanProduct(artifact.upid);
}

void InstallerManagerWithProductsScan::scanFinished()
{
    const InstalledProductsList installed = m_scan.installedProducts();
    std::vector<std::pair<InstallableArtifact, bool>> confirmed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            const auto product = std::find_if(installed.begin(), installed.end(),
                [&](const InstalledProduct& entry) { return entry.upid == it->upid; });
            if (product == installed.end()) {
                qCDebug(logProductDownload).noquote() << "Cannot get product" << QString::fromStdString(it->upid.toString());
                ++it;
            } else if (!(product->version == it->version)) {
                // Another version is listed, so the artifact keeps waiting: with 2.1 pending and
                // 2.0 listed, a later scan must show 2.1.
                ++it;
            } else {
                confirmed.emplace_back(*it, m_reinstallation.isReinstall(it->upid));
                // erase invalidates the iterator and returns the next one, so this branch does not
                // advance it.
                it = m_pending.erase(it);
            }
        }
    }
    // Emitted with the set released: a receiver on this thread may enqueue the next artifact at once.
    for (const auto& [artifact, isReinstall] : confirmed)
        emit succeeded(artifact, isReinstall);
}

} // namespace zel::cloud::client
