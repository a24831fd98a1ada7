/*
 * Moves each download id from a waiting queue through an Aria2wDownload to the signals that tell
 * its end. enqueue() feeds m_queue and wakes runQueue(), which hands one id at a time to runOne().
 * That finds folder and file name, has the factory make the download and blocks in its run().
 * pause() and cancel() take a waiting id out themselves, or pass the wish to the running download,
 * whose outcome then brings the signal. Queue, current id, flags and location are shared between
 * threads under m_mutex, which is released before signals are emitted.
 */
#include "AlternativeDownloadScheduler.h"

#include "IEasyPAL.h"
#include "ProductReinstallationModel.h"
#include "BaseLoggingCategories.h"

#include <oslayer/HostPath.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace zel::cloud::client {

// The thread starts here and uses the other members at once, so m_thread must stay the last member
// declared in the class.
AlternativeDownloadScheduler::AlternativeDownloadScheduler(const QString& workingFolder, DownloadFactory factory,
    Configuration& configuration, IEasyPAL& easyPal, ProductReinstallationModel& reinstallation)
    : m_workingFolder(workingFolder)
    , m_factory(std::move(factory))
    , m_configuration(configuration)
    , m_easyPal(easyPal)
    , m_reinstallation(reinstallation)
    , m_thread([this] { runQueue(); })
{
}

AlternativeDownloadScheduler::~AlternativeDownloadScheduler()
{
    {
        // The flag is set under the mutex, so the thread cannot miss it between testing its wait
        // condition and going to sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
        // A running download stops the way a pause does: what it has is kept for the next start.
        if (m_current)
            m_current->pause();
    }
    m_wake.notify_all();
    // Joined outside the lock, since the thread needs the mutex to see the flag and to finish
    // runOne().
    m_thread.join();
}

bool AlternativeDownloadScheduler::isDownloadRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_busy;
}

bool AlternativeDownloadScheduler::checkLocation(const QUrl& folder) const
{
    if (!folder.isLocalFile())
        return false;
    // The folder must exist, be writable, and still give a host path after being turned into a
    // platform path and back.
    const QFileInfo info(folder.toLocalFile());
    return info.isDir() && info.isWritable()
        && zel::os::toHostPath(zel::os::fromHostPath(info.absoluteFilePath().toStdString())).has_value();
}

void AlternativeDownloadScheduler::setDownloadLocation(const QUrl& folder)
{
    // A fresh account may not have its downloads folder yet, which Windows always has.
    if (folder.isLocalFile() && !folder.toLocalFile().isEmpty() && !QFileInfo::exists(folder.toLocalFile()))
        QDir().mkpath(folder.toLocalFile());
    const QString platform = QString::fromStdString(zel::os::fromHostPath(QDir::cleanPath(folder.toLocalFile()).toStdString()));
    // The location is stored only when both the check and the engine accept it; otherwise the
    // earlier one stays in force. A running download has already taken its copy, so a change
    // counts from the next one.
    if (!checkLocation(folder) || m_easyPal.setDownloadDir(platform.toStdString()) != ZEL::PA::ERROR_NO_ERROR) {
        qCWarning(logProductDownload) << "invalid download location" << folder.toLocalFile();
        emit invalidDownloadLocation();
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_location = platform;
}

void AlternativeDownloadScheduler::enqueue(const commons::DownloadID& id)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An id that is already waiting or running is not queued a second time.
        if (m_stopping || (m_busy && m_currentId == id)
            || std::find(m_queue.begin(), m_queue.end(), id) != m_queue.end())
            return;
        m_queue.push_back(id);
    }
    emit enqueued(id);
    m_wake.notify_all();
}

bool AlternativeDownloadScheduler::takeQueued(const commons::DownloadID& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = std::find(m_queue.begin(), m_queue.end(), id);
    if (found == m_queue.end())
        return false;
    m_queue.erase(found);
    return true;
}

void AlternativeDownloadScheduler::pause(const commons::DownloadID& id)
{
    // A waiting download has nothing to stop, so leaving the queue is the whole pause and is told
    // from the caller's thread.
    if (takeQueued(id)) {
        emit paused(id);
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_currentId keeps its last value after a download ends, so it means something only together
    // with m_busy.
    if (m_busy && m_currentId == id) {
        if (m_current)
            m_current->pause();
        else if (!m_pendingCancel)
            m_pendingPause = true;
    }
}

void AlternativeDownloadScheduler::cancel(const commons::DownloadID& id)
{
    if (takeQueued(id)) {
        emit cancelled(id);
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_busy && m_currentId == id) {
        // With no download object yet the wish is noted for runOne(), where a cancel wins over a
        // pause.
        if (m_current)
            m_current->cancel();
        else
            m_pendingCancel = true;
    }
}

bool AlternativeDownloadScheduler::isReinstall(const commons::DownloadID& id)
{
    try {
        // An id the model does not know throws out_of_range, which counts as no reinstallation.
        return m_reinstallation.isReinstall(id);
    } catch (const std::out_of_range&) {
        return false;
    }
}

void AlternativeDownloadScheduler::runQueue()
{
    for (;;) {
        commons::DownloadID id;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            id = m_queue.front();
            m_queue.pop_front();
            // Set under the same lock as the removal from the queue, so that pause() and cancel()
            // find the id either waiting or current, with no gap between.
            m_currentId = id;
            m_busy = true;
            m_pendingPause = m_pendingCancel = false;
        }
        runOne(id);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_current.reset();
        m_busy = false;
    }
}

void AlternativeDownloadScheduler::runOne(const commons::DownloadID& id)
{
    QString location;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        location = m_location;
    }
    // No location was set, so the engine is asked for its folder; if that fails too, no download
    // is made.
    if (location.isEmpty()) {
        std::string folder;
        if (m_easyPal.getDownloadDir(folder) == ZEL::PA::ERROR_NO_ERROR)
            location = QString::fromStdString(folder);
    }
    std::string name;
    const bool named = m_easyPal.getDownloadTargetFile(id, name) == ZEL::PA::ERROR_NO_ERROR && !name.empty();
    IEasyPAL& easyPal = m_easyPal;
    // The URL is asked for when the download calls this, not now; the id is captured by value for
    // that later call.
    auto sourceUrl = [&easyPal, id] {
        std::string url;
        easyPal.getMetalinkUrl(id, url);
        return QUrl(QString::fromStdString(url));
    };
    std::shared_ptr<Aria2wDownload> download;
    if (named && !location.isEmpty())
        download = m_factory(id, sourceUrl, location, QString::fromStdString(name));
    if (!download) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_busy = false;
    }
    if (!download) {
        emit failed(id, Error{QStringLiteral("The download could not be started."), QStringLiteral("no target for the download"), {}},
            isReinstall(id));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Under one lock with the pending flags: a stop that came earlier is handed over here, and
        // a later one finds m_current. The download remembers it until run() looks.
        m_current = download;
        // A stop that came while the download was being made.
        if (m_pendingCancel)
            download->cancel();
        else if (m_stopping || m_pendingPause)
            download->pause();
    }
    emit started(id);
    Aria2wDownload::Listener listener;
    listener.progress = [this, id](const Aria2wDownload::Progress& p) { emit progress(id, p.done, p.total, p.bytesPerSecond); };
    listener.problem = [this, id] { emit problem(id); };
    // Blocks this thread until the download ends; the listener's calls come from inside it.
    const Aria2wDownload::Outcome outcome = download->run(listener);
    {
        // Done before the outcome is told, so that a receiver finds the scheduler free.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_current.reset();
        m_busy = false;
    }
    switch (outcome.result) {
    // The checksum is told first, so receivers have it before they hear of the completion.
    case Aria2wDownload::Result::Completed:
        emit verified(id, outcome.sha256);
        emit completed(id, outcome.path, isReinstall(id));
        break;
    case Aria2wDownload::Result::Paused:
        emit paused(id);
        break;
    case Aria2wDownload::Result::Cancelled:
        emit cancelled(id);
        break;
    case Aria2wDownload::Result::Failed:
        emit failed(id, outcome.error, isReinstall(id));
        break;
    }
}

} // namespace zel::cloud::client
