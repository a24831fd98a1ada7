/*
 * Translates five installer signals into writes to the installation records, found by the
 * artifact's product.
 */
#include "ProductInstallationConnector.h"

#include "InstallerManager.h"
#include "ProductInstallationsModel.h"

namespace zel::cloud::client {

ProductInstallationConnector::ProductInstallationConnector(
    ProductInstallationsModel& installations, InstallerManager& installer, QObject* parent)
    : QObject(parent)
{
    // The lambdas hold this bare pointer, so the model must live as long as the connections, which
    // end with this connector or the installer.
    ProductInstallationsModel* model = &installations;
    connect(&installer, &InstallerManager::enqueued, this,
        [model](const InstallableArtifact& artifact) { model->setQueued(artifact.upid); });
    // A start counts as progress zero, so it shares its setter with the progress signal.
    connect(&installer, &InstallerManager::started, this,
        [model](const InstallableArtifact& artifact) { model->setInstalling(artifact.upid, 0.0f); });
    connect(&installer, &InstallerManager::progress, this,
        [model](const InstallableArtifact& artifact, float percentage) { model->setInstalling(artifact.upid, percentage); });
    connect(&installer, &InstallerManager::succeeded, this,
        [model](const InstallableArtifact& artifact, bool) { model->setSucceeded(artifact.upid); });
    connect(&installer, &InstallerManager::failed, this,
        [model](const InstallableArtifact& artifact, const Error& error, bool) {
            // Only the error's text is handed on; the error's other parts and the flag are
            // dropped.
            model->setFailed(artifact.upid, error.text);
        });
}

} // namespace zel::cloud::client
