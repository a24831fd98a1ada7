/*
 * Polls the process on the calling thread and leaves the loop as soon as it is gone. Either
 * outcome sets the status before its signals go out, and directly connected slots run before
 * start() returns.
 */
#include "RealWaitForProcess.h"

#include "InstallationEventLogger.h"

#include "oslayer/Process.h"

#include <QDebug>
#include <QThread>

namespace zel::cloud::client::selfupdatehelper {

namespace {

constexpr int kChecks = 10;

} // namespace

RealWaitForProcess::RealWaitForProcess(quint32 processId, InstallationEventLogger* logger,
    std::chrono::milliseconds pause, QObject* parent)
    : WaitForProcess(parent)
    , m_processId(processId)
    , m_logger(logger)
    , m_pause(pause)
{
}

WaitForProcess::Status RealWaitForProcess::status() const
{
    return Status(m_status.load());
}

void RealWaitForProcess::changeStatus(Status status)
{
    if (m_status.exchange(status) != status)
        emit statusChanged(status);
}

void RealWaitForProcess::start()
{
    if (m_status.exchange(Waiting) == Waiting)
        return;
    emit statusChanged(Waiting);
    for (int check = 0; check < kChecks; ++check) {
        // Checked before the first pause, so a client that has already ended costs no delay.
        if (!zel::os::processStillRunning(m_processId)) {
            changeStatus(Succeeded);
            emit succeeded();
            emit finished();
            return;
        }
        qDebug() << ".";
        // The tenth check is followed by a pause too: with 1000 ms each, the time-out comes after
        // about 10 seconds.
        QThread::msleep(static_cast<unsigned long>(m_pause.count()));
    }
    const QString text = QStringLiteral("Timeout while waiting for Orvane to exit");
    // Logged as a failed installation, with the time-out as its reason.
    if (m_logger)
        m_logger->logEvent(8, text);
    qDebug().noquote() << text;
    changeStatus(Failed);
    emit failed();
    emit finished();
}

} // namespace zel::cloud::client::selfupdatehelper
