/*
 * Turns the status signals of the wait and the installation into the values the view binds to. The
 * constructor connects first and then copies the current state; later changes pass through setters
 * that emit only when a value differs. A failed wait or client start withdraws the retry, while a
 * failed installation offers one, which starts the same installation object again.
 */
#include "HelperViewModel.h"

#include <QCoreApplication>

namespace zel::cloud::client::selfupdatehelper {

namespace {

QString withLink(const char* before)
{
    // The link follows `before` directly, so that text has to end with a space.
    return QString::fromLatin1(before) + QStringLiteral("<a href=\"") + QStringLiteral(ORVANE_PRODUCT_PAGE_URL)
        + QStringLiteral("\">website</a> to get the latest version of Orvane.");
}

} // namespace

QString HelperViewModel::retryMessage()
{
    return withLink("Installation failed. Please try again. If the problem persists, please visit our ");
}

QString HelperViewModel::restartMessage()
{
    return withLink("Installation failed. Please restart Orvane. If the problem persists, please visit our ");
}

HelperViewModel::HelperViewModel(Installation* installation, WaitForProcess* waitForProcess, QObject* parent)
    : QObject(parent)
    , m_installation(installation)
{
    connect(waitForProcess, &WaitForProcess::statusChanged, this, &HelperViewModel::syncWaitForProcessStatus);
    connect(installation, &Installation::statusChanged, this, &HelperViewModel::syncInstallationStatus);
    connect(installation, &Installation::progressChanged, this, &HelperViewModel::syncInstallationProgress);
    // Signals sent before the connections are not repeated, so the current state is read once
    // here; NotStarted changes nothing.
    syncWaitForProcessStatus(waitForProcess->status());
    syncInstallationStatus(installation->status());
    setProgress(installation->progress());
}

void HelperViewModel::showClientStartFailure()
{
    // close() passes this to the event loop as the exit code, so the program then ends with 1
    // instead of 0.
    m_exitCode = 1;
    setCanBeRetried(false);
    setError(restartMessage());
}

void HelperViewModel::retry()
{
    m_installation->start();
}

void HelperViewModel::close()
{
    QCoreApplication::exit(m_exitCode);
}

void HelperViewModel::syncWaitForProcessStatus(WaitForProcess::Status status)
{
    if (status != WaitForProcess::Failed)
        return;
    setCanBeRetried(false);
    setError(restartMessage());
}

void HelperViewModel::syncInstallationStatus(Installation::Status status)
{
    switch (status) {
    case Installation::Running:
        setProgress(0.0f);
        setError(QString());
        break;
    case Installation::Failed:
        // Set before the error, so a handler of errorChanged already sees the retry offered.
        setCanBeRetried(true);
        setError(retryMessage());
        break;
    case Installation::NotStarted:
    case Installation::Succeeded:
        break;
    }
}

void HelperViewModel::syncInstallationProgress(float progress)
{
    setProgress(progress);
}

void HelperViewModel::setProgress(float progress)
{
    // After a failure at 0.4 a retry brings 0 twice, first through the Running status and then
    // through progressChanged; the second stops here.
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged(progress);
}

void HelperViewModel::setError(const QString& error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged(error);
}

void HelperViewModel::setCanBeRetried(bool canBeRetried)
{
    if (m_canBeRetried == canBeRetried)
        return;
    m_canBeRetried = canBeRetried;
    emit canBeRetriedChanged(canBeRetried);
}

} // namespace zel::cloud::client::selfupdatehelper
