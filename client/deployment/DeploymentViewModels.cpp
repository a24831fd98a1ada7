/*
 * Implements the slots and setters of the two view models and wires both to the objects that do
 * the work. Identifier texts are parsed on the way out, and a text that fails is logged and sends
 * no typed request. Deployment and installation requests go through plain signal connections,
 * while the folder check runs in a lambda that writes its outcome back to the view model's error.
 */
#include "ContentDeploymentOrchestrator.h"
#include "ContentInstallation.h"
#include "ContentInstallationViewModel.h"
#include "ContentInstallationViewModelConnector.h"
#include "DeploymentOrchestrator.h"
#include "DeploymentOrchestratorViewModel.h"
#include "DeploymentOrchestratorViewModelConnector.h"
#include "ProductReinstallationModel.h"
#include "IdentifierText.h"
#include "BaseLoggingCategories.h"

#include <QDir>

namespace zel::cloud::client {

void DeploymentOrchestratorViewModel::deploy(const QString& downloadId, const QString& upid, bool isReinstall)
{
    // The download is read and sent before the product is read: a bad product text still deploys.
    const auto download = downloadIdFromText(downloadId, logProductDownload());
    if (!download)
        return;
    // Sent first, so the deployment request precedes the flag update; a bad product text costs
    // only the flag.
    emit deployRequested(*download);
    if (const auto product = upidFromText(upid, logProductDownload()))
        emit reinstallModelUpdateRequested(*product, isReinstall);
}

void DeploymentOrchestratorViewModel::pause(const QString& upid)
{
    if (const auto product = upidFromText(upid, logProductDownload()))
        emit pauseRequested(*product);
}

void DeploymentOrchestratorViewModel::cancel(const QString& upid)
{
    if (const auto product = upidFromText(upid, logProductDownload()))
        emit cancelRequested(*product);
}

void ContentInstallationViewModel::setError(const QString& error)
{
    // An unchanged text emits nothing: two wrong folders in a row with the same message notify
    // once.
    if (m_error == error)
        return;
    // Stored before the signal, so a receiver that reads error() gets the new text.
    m_error = error;
    emit errorChanged(error);
}

void ContentInstallationViewModel::setProductName(const QString& name)
{
    if (m_productName == name)
        return;
    m_productName = name;
    emit productNameChanged(name);
}

void ContentInstallationViewModel::addLibraryByUpid(const QString& upid, const QUrl& path)
{
    // toLocalFile turns a file URL into a plain path and gives an empty string for a URL that is
    // not a local file.
    if (const auto product = upidFromText(upid, logProductDownload()))
        emit installLibraryByUpid(*product, path.toLocalFile());
}

ContentInstallationViewModelConnector::ContentInstallationViewModelConnector(
    ContentInstallation& installation, ContentDeploymentOrchestrator& orchestrator, ContentInstallationViewModel& viewModel)
{
    connect(&viewModel, &ContentInstallationViewModel::installLibraryByUpid, &orchestrator,
        &ContentDeploymentOrchestrator::installLibraryByUpid);
    // The lambda outlives this constructor call, so it holds pointers; both objects must live as
    // long as the connection can fire.
    ContentInstallation* check = &installation;
    ContentInstallationViewModel* vm = &viewModel;
    // With this connector as context, the check runs on the connector's thread and the connection
    // ends when the connector is destroyed.
    connect(vm, &ContentInstallationViewModel::validateLibraryPathWithUpid, this,
        [check, vm](const QString& upidText, const QUrl& path) {
            const auto upid = upidFromText(upidText, logProductDownload());
            std::wstring descriptor;
            // An identifier that does not parse skips the check and counts as NoLibrary, so the
            // user is asked to browse again.
            const std::int32_t result = upid
                ? check->validateLibraryPath(*upid, QDir::toNativeSeparators(path.toLocalFile()).toStdWString(), descriptor)
                : ContentInstallation::NoLibrary;
            if (result == ContentInstallation::Valid)
                vm->setError(QString());
            else if (result == ContentInstallation::OtherProduct)
                vm->setError(tr("Library path is not valid. Did you select the wrong library?"));
            else
                vm->setError(tr("Library path is not valid. Please browse again."));
        });
}

} // namespace zel::cloud::client

namespace zel::cloud::client {

DeploymentOrchestratorViewModelConnector::DeploymentOrchestratorViewModelConnector(DeploymentOrchestratorViewModel& viewModel,
    DeploymentOrchestrator& orchestrator, ProductReinstallationModel& reinstallation)
{
    connect(&viewModel, &DeploymentOrchestratorViewModel::deployRequested, &orchestrator, &DeploymentOrchestrator::deploy);
    connect(&viewModel, &DeploymentOrchestratorViewModel::deployAllFromNotInstalledRequested, &orchestrator,
        &DeploymentOrchestrator::deployAllFromNotInstalled);
    connect(&viewModel, &DeploymentOrchestratorViewModel::deployAllFromAvailableUpdatesRequested, &orchestrator,
        &DeploymentOrchestrator::deployAllFromAvailableUpdates);
    connect(&viewModel, &DeploymentOrchestratorViewModel::pauseRequested, &orchestrator, &DeploymentOrchestrator::pause);
    connect(&viewModel, &DeploymentOrchestratorViewModel::cancelRequested, &orchestrator, &DeploymentOrchestrator::cancel);
    ProductReinstallationModel* flags = &reinstallation;
    // The model is the context object, so the lambda runs on the model's thread even though
    // setReinstall is called from a lambda.
    connect(&viewModel, &DeploymentOrchestratorViewModel::reinstallModelUpdateRequested, flags,
        [flags](const commons::UPID& upid, bool isReinstall) { flags->setReinstall(upid, isReinstall); });
}

} // namespace zel::cloud::client
