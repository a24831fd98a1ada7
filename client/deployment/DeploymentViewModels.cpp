#include "ContentDeploymentOrchestrator.h"
#include "ContentInstallation.h"
#include "ContentInstallationViewModel.h"
#include "ContentInstallationViewModelConnector.h"
#include "DeploymentOrchestratorViewModel.h"
#include "IdentifierText.h"
#include "logging/LoggingCategories.h"

#include <QDir>

namespace zel::cloud::client {

void DeploymentOrchestratorViewModel::deploy(const QString& downloadId, const QString& upid, bool isReinstall)
{
    // The download is read and sent before the product is read: a bad product text still deploys.
    const auto download = downloadIdFromText(downloadId, logProductDownload());
    if (!download)
        return;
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
    if (m_error == error)
        return;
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
    if (const auto product = upidFromText(upid, logProductDownload()))
        emit installLibraryByUpid(*product, path.toLocalFile());
}

ContentInstallationViewModelConnector::ContentInstallationViewModelConnector(
    ContentInstallation& installation, ContentDeploymentOrchestrator& orchestrator, ContentInstallationViewModel& viewModel)
{
    connect(&viewModel, &ContentInstallationViewModel::installLibraryByUpid, &orchestrator,
        &ContentDeploymentOrchestrator::installLibraryByUpid);
    ContentInstallation* check = &installation;
    ContentInstallationViewModel* vm = &viewModel;
    connect(vm, &ContentInstallationViewModel::validateLibraryPathWithUpid, this,
        [check, vm](const QString& upidText, const QUrl& path) {
            const auto upid = upidFromText(upidText, logProductDownload());
            std::wstring descriptor;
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
