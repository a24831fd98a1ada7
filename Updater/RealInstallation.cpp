/*
 * Runs the installer on a pool thread and reports back through atomics and signals. start() claims
 * the run by exchanging the status; run() creates and runs the installer, and either outcome is
 * logged first, then stored as the status, then signalled. A count of workers under a mutex lets
 * waitForWorker() hold back the destructor until the workers are done with the object.
 */
#include "RealInstallation.h"

#include "InstallationEventLogger.h"

#include "installer/Exception.h"
#include "installer/Installer.h"
#include "oslayer/Files.h"

#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>

namespace zel::cloud::client::selfupdatehelper {

namespace {

std::string narrow(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

} // namespace

RealInstallation::RealInstallation(const zel::installer::InstallerConfiguration& configuration,
    InstallationEventLogger* logger, QObject* parent)
    : Installation(parent)
    , m_configuration(configuration)
    , m_logger(logger)
{
    // The callback captures `this`, and the copy made in run() carries it to the installer, so the
    // object has to outlive the worker.
    m_configuration.progress = [this](float value) { updateProgress(value); };
}

RealInstallation::~RealInstallation()
{
    waitForWorker();
}

Installation::Status RealInstallation::status() const
{
    return Status(m_status.load());
}

float RealInstallation::progress() const
{
    return m_progress.load();
}

void RealInstallation::waitForWorker()
{
    std::unique_lock<std::mutex> lock(m_workerMutex);
    m_workerEnded.wait(lock, [this] { return m_workers == 0; });
}

void RealInstallation::changeStatus(Status status)
{
    if (m_status.exchange(status) != status)
        emit statusChanged(status);
}

void RealInstallation::updateProgress(float value)
{
    if (m_progress.exchange(value) != value)
        emit progressChanged(value);
}

void RealInstallation::start()
{
    // The exchange lets one caller through: a second call during a run gets Running back and
    // returns, while Failed or NotStarted goes on.
    if (m_status.exchange(Running) == Running)
        return;
    emit statusChanged(Running);
    updateProgress(0.0f);
    {
        // Counted before the worker is queued, so a wait right after start() cannot find zero and
        // return early.
        std::lock_guard<std::mutex> lock(m_workerMutex);
        ++m_workers;
    }
    QtConcurrent::run([this] {
        run();
        // The lock is still held during the notification, so a waiting destructor cannot destroy
        // the condition variable before notify_all returns.
        std::lock_guard<std::mutex> lock(m_workerMutex);
        --m_workers;
        m_workerEnded.notify_all();
    });
}

void RealInstallation::run()
{
    try {
        const zel::installer::InstallerConfiguration configuration = m_configuration;
        const auto installer = zel::installer::Installer::create(configuration);
        qDebug() << "Starting installer";
        installer->install();
    } catch (const zel::installer::Exception& error) {
        const QString detail = QString::fromStdString(error.detail);
        fail(QString::fromStdString(error.what()), &detail);
        return;
    } catch (const std::exception& error) {
        fail(QString::fromStdString(error.what()), nullptr);
        return;
    }
    if (m_logger)
        m_logger->logEvent(7, QString());
    changeStatus(Succeeded);
    emit succeeded();
    // The installer object ended with the try block, before its file is deleted here.
    zel::os::deleteFile(narrow(m_configuration.installerPath));
    qDebug() << "All done, bye";
}

void RealInstallation::fail(const QString& what, const QString* detail)
{
    // Logged before the status changes, because once Failed is visible a retry may start and log
    // its own result.
    if (m_logger)
        m_logger->logEvent(8, what);
    changeStatus(Failed);
    emit failed();
    qDebug().noquote() << "Error: " << what;
    if (detail)
        qDebug().noquote() << "       " << *detail;
}

} // namespace zel::cloud::client::selfupdatehelper
