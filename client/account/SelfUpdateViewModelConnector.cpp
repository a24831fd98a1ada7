/*
 * Turns the states of the three update steps into the texts, error and progress of one view model.
 * The steps' signals come in through the connections made in the constructor, pass the phase check
 * in enter and are written by show or setUpToDate. The constructor also calls the same handlers
 * directly, once, from the status each step has at that moment. A retry goes the opposite way and
 * uses the phase to find its step. As the phase is never lowered, a retry repeats the step reached
 * last and does not go back to an earlier one.
 */
#include "SelfUpdateViewModelConnector.h"

#include "SelfUpdateCheck.h"
#include "SelfUpdateDownload.h"
#include "SelfUpdateInstallation.h"
#include "SelfUpdateViewModel.h"
#include "ClientBuildSettings.h"

namespace zel::cloud::client {

namespace {

// Gives an HTML anchor, so whatever displays the failure texts must render rich text for the link
// to work.
QString websiteLink()
{
    return QStringLiteral("<a href=\"%1\">our website</a>").arg(QLatin1String(kClientWebsiteUrl));
}

} // namespace

SelfUpdateViewModelConnector::SelfUpdateViewModelConnector(
    SelfUpdateViewModel& viewModel, SelfUpdateCheck& check, SelfUpdateDownload& download, SelfUpdateInstallation& installation)
    : m_viewModel(viewModel)
    , m_check(check)
    , m_download(download)
    , m_installation(installation)
    , m_connectionFailureText(QStringLiteral("Please check your internet connection and try again. If the problem "
                                             "persists, please visit %1 to get the latest version of Orvane.")
                                  .arg(websiteLink()))
    , m_installationFailureText(QStringLiteral("Sorry, this should not have happened, but the update failed. Please go "
                                               "to %1 to get the latest version of Orvane.")
                                    .arg(websiteLink()))
{
    // This object is the receiving context: the steps' signals arrive queued on the GUI thread.
    connect(&check, &SelfUpdateCheck::started, this, &SelfUpdateViewModelConnector::onCheckStarted);
    connect(&check, &SelfUpdateCheck::updateFound, this, &SelfUpdateViewModelConnector::onUpdateFound);
    connect(&check, &SelfUpdateCheck::upToDate, this, &SelfUpdateViewModelConnector::onUpToDate);
    connect(&check, &SelfUpdateCheck::failed, this, &SelfUpdateViewModelConnector::onCheckFailed);
    connect(&download, &SelfUpdateDownload::progressChanged, this, &SelfUpdateViewModelConnector::onDownloadProgress);
    connect(&download, &SelfUpdateDownload::failed, this, &SelfUpdateViewModelConnector::onDownloadFailed);
    connect(&download, &SelfUpdateDownload::succeeded, this, &SelfUpdateViewModelConnector::onDownloadSucceeded);
    connect(&installation, &SelfUpdateInstallation::started, this, &SelfUpdateViewModelConnector::onInstallationStarted);
    connect(&installation, &SelfUpdateInstallation::failed, this, &SelfUpdateViewModelConnector::onInstallationFailed);
    connect(&viewModel, &SelfUpdateViewModel::retryRequested, this, &SelfUpdateViewModelConnector::onRetry);

    // A window made after a step answered (a later start answers before it) catches up.
    switch (check.status()) {
    // The status is read after the connections are made, so a change in between still arrives as a
    // signal. Showing the same state twice has no effect, because the view model drops equal
    // values.
    case SelfUpdateCheck::Checking: onCheckStarted(); break;
    case SelfUpdateCheck::UpdateFound: onUpdateFound(); break;
    case SelfUpdateCheck::UpToDate: onUpToDate(); break;
    case SelfUpdateCheck::Failed: onCheckFailed(check.errorMessage()); break;
    default: break;
    }
    // The switches follow the phase order, so the furthest step wins: with an update found and a
    // download at 0.4, the view passes through phase 1 and ends in phase 2 with progress 0.4.
    switch (download.status()) {
    case SelfUpdateDownload::Downloading: onDownloadProgress(download.progress()); break;
    case SelfUpdateDownload::Failed: onDownloadFailed(download.errorMessage()); break;
    case SelfUpdateDownload::Succeeded: onDownloadSucceeded(); break;
    default: break;
    }
    switch (installation.status()) {
    case SelfUpdateInstallation::Running: onInstallationStarted(); break;
    case SelfUpdateInstallation::Failed: onInstallationFailed(installation.errorMessage()); break;
    default: break;
    }
}

bool SelfUpdateViewModelConnector::enter(int phase)
{
    // An equal phase passes, so repeated progress and the signals of a retried step get through.
    // Once phase 2 is reached, a late onCheckFailed asks for 1, 2 > 1 holds, and the view stays as
    // it is.
    if (m_phase > phase)
        return false;
    m_phase = phase;
    return true;
}

void SelfUpdateViewModelConnector::show(const QString& title, const QString& message, const QString& error, float progress)
{
    // Without this the flag set by an earlier onUpToDate would stay on while another state is
    // shown.
    m_viewModel.setUpToDate(false);
    m_viewModel.setTitle(title);
    m_viewModel.setMessage(message);
    m_viewModel.setError(error);
    m_viewModel.setProgress(progress);
}

void SelfUpdateViewModelConnector::onCheckStarted()
{
    if (enter(1))
        show(tr("Searching for the latest update"), tr("Please wait..."), QString(), 0.0f);
}

void SelfUpdateViewModelConnector::onUpdateFound()
{
    if (enter(1))
        show(tr("An update was found"), tr("Starting the download..."), QString(), 0.0f);
}

void SelfUpdateViewModelConnector::onUpToDate()
{
    // Sets just the flag; title, message, error and progress keep their last values until show
    // writes them again.
    if (enter(1))
        m_viewModel.setUpToDate(true);
}

void SelfUpdateViewModelConnector::onCheckFailed(const QString& text)
{
    if (enter(1)) {
        // The check's own text is put in front of the general hint; for a failed download or
        // installation the step's text replaces the hint.
        show(tr("No compatible update found"), tr("Download failed"),
            text.isEmpty() ? m_connectionFailureText : text + QLatin1Char(' ') + m_connectionFailureText, 0.0f);
    }
}

void SelfUpdateViewModelConnector::onDownloadProgress(float progress)
{
    if (enter(2))
        show(tr("Downloading the latest update"), tr("Please wait..."), QString(), progress);
}

void SelfUpdateViewModelConnector::onDownloadFailed(const QString& text)
{
    if (enter(2))
        show(tr("Failed to download the latest update"), tr("Download failed"), text.isEmpty() ? m_connectionFailureText : text, 0.0f);
}

void SelfUpdateViewModelConnector::onDownloadSucceeded()
{
    if (enter(2))
        show(tr("Update download successful"), tr("Starting the installation. Please wait..."), QString(), 1.0f);
}

void SelfUpdateViewModelConnector::onInstallationStarted()
{
    if (enter(3))
        show(tr("Installing the update"), tr("Please wait..."), QString(), 1.0f);
}

void SelfUpdateViewModelConnector::onInstallationFailed(const QString& text)
{
    if (enter(3))
        show(tr("Failed to install the update"), tr("Installation failed"), text.isEmpty() ? m_installationFailureText : text, 0.0f);
}

void SelfUpdateViewModelConnector::onRetry()
{
    // Each step on its own thread: queued where it lives elsewhere.
    switch (m_phase) {
    // Phase 0 means that no step has been shown yet, so nothing is run. The methods are looked up
    // by name at run time: start and retry must stay invokable through Qt's meta-object system,
    // and renaming one would not be noticed at compile time.
    case 1: QMetaObject::invokeMethod(&m_check, "start"); break;
    case 2: QMetaObject::invokeMethod(&m_download, "start"); break;
    case 3: QMetaObject::invokeMethod(&m_installation, "retry"); break;
    default: break;
    }
}

} // namespace zel::cloud::client
