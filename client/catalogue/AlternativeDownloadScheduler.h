#pragma once

#include "DownloadScheduler.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zel::cloud::client {

// The client's download scheduler: a first-in first-out queue run by a thread of its own, one
// download at a time. Its slots may be called from any thread; its signals come from its thread
// (or from the caller's, for what a slot decides at once).
class AlternativeDownloadScheduler : public DownloadScheduler {
    Q_OBJECT
public:
    AlternativeDownloadScheduler(const QString& workingFolder, DownloadFactory factory, Configuration& configuration,
        IEasyPAL& easyPal, ProductReinstallationModel& reinstallation);
    ~AlternativeDownloadScheduler() override;

    bool isDownloadRunning() const override;
    bool checkLocation(const QUrl& folder) const override;

public slots:
    void setDownloadLocation(const QUrl& folder) override;
    void enqueue(const commons::DownloadID& id) override;
    void pause(const commons::DownloadID& id) override;
    void cancel(const commons::DownloadID& id) override;

private:
    void runQueue();
    void runOne(const commons::DownloadID& id);
    bool isReinstall(const commons::DownloadID& id);
    // Takes a queued download out; false when it is not queued.
    bool takeQueued(const commons::DownloadID& id);

    QString m_workingFolder;
    DownloadFactory m_factory;
    Configuration& m_configuration;
    IEasyPAL& m_easyPal;
    ProductReinstallationModel& m_reinstallation;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<commons::DownloadID> m_queue;
    std::shared_ptr<Aria2wDownload> m_current;
    commons::DownloadID m_currentId;
    bool m_busy = false; // from taking a download off the queue until its outcome is known
    bool m_pendingPause = false; // asked before the download object was there
    bool m_pendingCancel = false;
    QString m_location; // platform path; empty: the engine's download folder
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace zel::cloud::client
