/*
 * Runs a list of files as one operation on top of the download manager. Starting validates the
 * list, schedules a job and starts it; the job's messages are posted back to the operation and
 * become its state changes, progress and end. Pause, resume and a job's abort are only requests to
 * the manager, and the operation follows when the job reports back.
 */
#include "engine/DownloadOperation.h"

#include <transfers/ConnectionBase.h>
#include <transfers/DownloadManager2.h>

namespace ZEL::PX3 {

void DownloadOpBase::onTransferMessage(std::int32_t message, std::int32_t value,
    const std::shared_ptr<ZEL::PA::MessageData>& data)
{
    switch (message) {
    case ConnectionBase::StateChanged:
        if (value == ConnectionBase::Finalizing) {
            // A late message must not turn a failed operation back to Finalizing, nor set the same
            // state twice.
            if (state() != Finalizing && state() != Failed)
                setState(Finalizing);
        } else if (value == ConnectionBase::Ready && !m_aborted) {
            // A job that falls back to Ready is started again, unless it was aborted: m_aborted
            // keeps an ended job from being revived.
            restartJob();
        } else if (value == ConnectionBase::Transferring && state() == Paused) {
            // Only a paused operation needs this change; for a running one the message has no
            // effect.
            setState(Running);
        }
        break;
    case ConnectionBase::Received:
        finish(0, data, false);
        break;
    case ConnectionBase::Progress:
        postMessage(1, value, data);
        break;
    case ConnectionBase::Paused:
        onPaused();
        break;
    case ConnectionBase::Aborted:
        m_aborted = true;
        finish(0, nullptr, true);
        break;
    case ConnectionBase::Error:
        fail(9, std::make_shared<ZEL::PA::ErrorStack>(value, ConnectionBase::errorText(value)), true);
        break;
    default:
        break;
    }
}

DownloadViaDownloadManager2Operation::DownloadViaDownloadManager2Operation(std::vector<FileInfo> files)
    : DownloadOpBase(5)
    , m_files(std::move(files))
{
}

// A job id of 0 means that no job was scheduled, so there is nothing to stop.
DownloadViaDownloadManager2Operation::~DownloadViaDownloadManager2Operation()
{
    // The job's messages can no longer reach this operation; stop the job itself.
    if (m_jobId != 0 && state() != Idle && state() != Failed)
        DownloadManager2::instance().abortDownload(m_jobId);
}

bool DownloadViaDownloadManager2Operation::isSameAs(const Operation2& other) const
{
    const auto* download = dynamic_cast<const DownloadViaDownloadManager2Operation*>(&other);
    // Operations of another kind give a null cast and count as different. The lists are compared
    // in order, so the same files in another order are not the same download.
    return download != nullptr && download->m_files == m_files;
}

void DownloadViaDownloadManager2Operation::onStartImpl()
{
    if (!FileInfo::validateList(m_files)) {
        fail(2, nullptr, true);
        return;
    }
    if (state() != Running && state() != Failed)
        setState(Running);
    startDownload();
}

void DownloadViaDownloadManager2Operation::startDownload()
{
    // Reset for each start; a flag left from an earlier abort would block the restart on Ready.
    m_aborted = false;
    if (m_files.empty()) {
        fail(9, std::make_shared<ZEL::PA::ErrorStack>(2, std::string()), true);
        return;
    }
    // The job's messages run on this operation's strand, and only while the operation lives.
    std::weak_ptr<Operation2> weak = weak_from_this();
    DownloadManager2& manager = DownloadManager2::instance();
    // The id passed here as the last argument is the one that start, pause, resume, restart and
    // abort use afterwards.
    const int scheduled = manager.scheduleDownload(
        m_files,
        [weak](std::int32_t message, std::int32_t value, const std::shared_ptr<ZEL::PA::MessageData>& data) {
            if (auto self = std::static_pointer_cast<DownloadViaDownloadManager2Operation>(weak.lock()))
                self->post([raw = self.get(), message, value, data] { raw->onTransferMessage(message, value, data); });
        },
        m_jobId);
    // Scheduling and starting can fail separately. Both failures end the operation with code 9 and
    // carry the manager's own result, but only this one adds its text.
    if (scheduled != 0) {
        fail(9, std::make_shared<ZEL::PA::ErrorStack>(scheduled, ConnectionBase::errorText(scheduled)), true);
        return;
    }
    if (const int started = manager.startDownload(m_jobId); started != 0)
        fail(9, std::make_shared<ZEL::PA::ErrorStack>(started, std::string()), true);
}

void DownloadViaDownloadManager2Operation::restartJob()
{
    DownloadManager2::instance().restartDownload(m_jobId);
}

// The state is left alone here; it follows when the job sends its Paused message.
void DownloadViaDownloadManager2Operation::pause()
{
    DownloadManager2::instance().pauseDownload(m_jobId);
}

void DownloadViaDownloadManager2Operation::resume()
{
    DownloadManager2::instance().resumeDownload(m_jobId);
}

void DownloadViaDownloadManager2Operation::onAbort()
{
    // With a job, finish waits for the Aborted message. Without one no message would come, so the
    // operation has to end itself.
    if (m_jobId != 0)
        DownloadManager2::instance().abortDownload(m_jobId); // the job reports its end
    else
        finish(0, nullptr, true);
}

std::shared_ptr<Operation2> DownloadViaDownloadManager2OperationDef::create() const
{
    // Each call makes a new operation with its own copy of the file list, so one definition can
    // serve repeated runs.
    return std::make_shared<DownloadViaDownloadManager2Operation>(m_files);
}

} // namespace ZEL::PX3
