/*
 * Takes a content library from the request to install it to its final record, and reports the
 * outcome. The orchestrator looks up the product number, checks the recorded state and hands the
 * library to the installation. The installation's signals are written into the installations model
 * by the connector, and the model's change signal leads back to the orchestrator, which scans the
 * product after a success. A set of identifiers under a mutex ties the two ends together, so an
 * identifier must be in it before the installation starts.
 */
#include "ContentInstallation.h"
#include "ContentInstallationConnector.h"
#include "IEasyPAL.h"
#include "InstalledProductsScan.h"
#include "OwnedProductsModel.h"
#include "ProductInstallationsModel.h"
#include "RealContentDeploymentOrchestrator.h"
#include "BaseLoggingCategories.h"

namespace zel::cloud::client {

ContentInstallationConnector::ContentInstallationConnector(ContentInstallation& installation, ProductInstallationsModel& model)
    : m_model(model)
{
    // A content library's record is replaced whole: a new artifact, marked as content.
    connect(&installation, &ContentInstallation::enqueued, this, [this](const InstallableArtifact& artifact) {
        ProductInstallation record;
        record.artifact = artifact;
        record.state = ProductInstallation::Queued;
        record.isContent = 1;
        // The record is filled before the lock is taken, which keeps the locked time short. The
        // model is handed the lock as proof that its mutex is held.
        std::unique_lock<std::mutex> lock(m_model.mutex());
        m_model.setInstallation(lock, artifact.upid, record);
    });
    connect(&installation, &ContentInstallation::started, this,
        [this](const InstallableArtifact& artifact) { m_model.setInstalling(artifact.upid, 0.0f); });
    connect(&installation, &ContentInstallation::succeeded, this,
        [this](const InstallableArtifact& artifact) { m_model.setSucceeded(artifact.upid); });
    // Only the error's text goes into the record.
    connect(&installation, &ContentInstallation::failed, this,
        [this](const InstallableArtifact& artifact, const Error& error) { m_model.setFailed(artifact.upid, error.text); });
}

RealContentDeploymentOrchestrator::RealContentDeploymentOrchestrator(IEasyPAL& easyPal, ContentInstallation& installation,
    InstalledProductsScan& scan, ProductInstallationsModel& installations, OwnedProductsModel& ownedProducts)
    : m_easyPal(easyPal)
    , m_installation(installation)
    , m_scan(scan)
    , m_installations(installations)
    , m_ownedProducts(ownedProducts)
{
    // With a direct connection the handler runs in whichever thread changes the model, before the
    // change call returns. This is why the set of deploying products needs a mutex.
    connect(&installations, &ProductInstallationsModel::changed, this,
        &RealContentDeploymentOrchestrator::onInstallationChanged, Qt::DirectConnection);
}

void RealContentDeploymentOrchestrator::installLibraryByUpid(const commons::UPID& upid, const QString& path)
{
    const ZEL::PA::SNPID snpid = m_ownedProducts.snpid(upid);
    // A default number means that the product is not known, and nothing can be installed without
    // one. The request ends here with a message, before the product is noted as deploying.
    if (snpid == ZEL::PA::SNPID{}) {
        emit logStateChanged(LogMessage{ErrorWarningViewModel::Error, QStringLiteral("Installation failed"),
            QStringLiteral("The selected library could not be installed"), Qt::RichText});
        return;
    }
    {
        // The product is noted before the installation begins, as the handler ignores changes of
        // products it does not find here. The lock ends with the block, because a change made
        // during install could call the handler in this thread, and it locks the same mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deploying.insert(upid);
    }
    const qint32 state = m_installations.installation(upid).state;
    // An installation can begin from None, or again after Failed. In another state, such as
    // Queued, the request is only logged.
    if (state != ProductInstallation::None && state != ProductInstallation::Failed) {
        qCDebug(logProductDownload).noquote() << "Don't know how to deploy" << QString::fromStdString(upid.toString());
        return;
    }
    m_installation.install(upid, snpid, path);
}

void RealContentDeploymentOrchestrator::onInstallationChanged(
    const commons::UPID& upid, const ProductInstallation& before, const ProductInstallation& after)
{
    // Changes that leave the state as it was, such as progress while installing, need no action.
    if (before.state == after.state)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The model also reports installations that were not requested here, and these are left
        // alone.
        if (!m_deploying.count(upid))
            return;
    }
    if (after.state == ProductInstallation::Succeeded) {
        m_scan.scanProduct(upid);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_deploying.erase(upid);
        }
        std::string name;
        // Without a display name the success is still announced, with an empty name in the text.
        if (m_easyPal.getDisplayName(upid, name) != ZEL::PA::ERROR_NO_ERROR)
            name.clear();
        emit logStateChanged(LogMessage{ErrorWarningViewModel::Information, tr("Install successful"),
            tr("%1 was successfully installed").arg(QString::fromStdString(name)), Qt::PlainText});
    } else if (after.state == ProductInstallation::Failed) {
        // After a failure the product is only forgotten, with no scan and no message from here.
        // The recorded state Failed allows a new request.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deploying.erase(upid);
    }
}

} // namespace zel::cloud::client
