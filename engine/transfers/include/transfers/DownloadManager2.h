#pragma once

#include "transfers/ConnectionBase.h"
#include "transfers/FileInfo.h"

#include <engine/NotificationData.h>
#include <engine/SupportsLogging.h>

#include <gp/Path.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ZEL::PX3 {

// The engine's download manager: jobs that fetch the files of a metalink over HTTP(S) into the
// download folder, one file after another, one connection per file, on a thread of the job's own.
// A file grows as "<name>.part" beside "<name>.part.toc" (its source and validator), so that a
// paused, interrupted or killed download resumes from the part file's length. A file gets its
// final name only after its size and SHA-256 matched.
// Codes: 0 ok, 112 not initialised, 113 invalid file list or job, 116 the download folder cannot
// be used; the job's errors are the transfer codes of ConnectionBase::errorText.
class DownloadManager2 : public SupportsLogging {
public:
    using MessageCallback =
        std::function<void(std::int32_t message, std::int32_t value, const std::shared_ptr<ZEL::PA::MessageData>& data)>;

    // Restarts after a retryable interruption a job may have; each waits twice as long as the one
    // before, starting at the retry delay.
    static constexpr int maxRestarts = 5;

    static DownloadManager2& instance();

    // Always 0.
    int enable();
    bool isEnabled() const;
    // 0 when the folder exists or was created, 113 for an empty path, 116 when it cannot be made.
    int setDownloadDir(const ZEL::GP::Path& folder);
    ZEL::GP::Path downloadDir() const;
    // The first restart's wait (1 s unless changed).
    void setRetryDelay(std::chrono::milliseconds delay);

    // A new job of the files; its messages (ConnectionBase::eMessage) go to the callback, from the
    // job's thread, never after the job was aborted, cleared or restarted away.
    int scheduleDownload(const std::vector<FileInfo>& files, MessageCallback callback, std::uint32_t& jobId);
    int startDownload(std::uint32_t jobId);
    // Ends the job's connection keeping its part file, reports message 5 and waits for resume.
    int pauseDownload(std::uint32_t jobId);
    int resumeDownload(std::uint32_t jobId);
    // Stops the job, removes its part files and tables of contents and reports message 6 last.
    int abortDownload(std::uint32_t jobId);
    // Runs a job that fell back to ready once more (after its wait) from its first unfinished
    // file; after maxRestarts the job reports message 7 instead of falling back.
    int restartDownload(std::uint32_t jobId);
    // Drops every job without another message; part files stay for a later resume.
    void clear();
    std::size_t jobCount() const;

private:
    struct Job;
    struct Outcome;

    DownloadManager2() = default;
    ~DownloadManager2() override;

    void run(const std::shared_ptr<Job>& job, std::chrono::milliseconds wait);
    Outcome fetchFile(const std::shared_ptr<Job>& job, std::size_t index, std::uint64_t jobTotal);
    Outcome transfer(const std::shared_ptr<Job>& job, std::size_t index, const FileInfo::Source& source,
        std::uint64_t& have, std::uint64_t jobTotal);
    void removeParts(const std::shared_ptr<Job>& job) const;
    std::shared_ptr<Job> find(std::uint32_t jobId) const;
    void stopJob(const std::shared_ptr<Job>& job);
    void launch(const std::shared_ptr<Job>& job, std::chrono::milliseconds wait);

    mutable std::mutex m_mutex;
    bool m_enabled = false;
    ZEL::GP::Path m_folder;
    std::chrono::milliseconds m_retryDelay{1000};
    std::uint32_t m_nextJob = 1;
    std::map<std::uint32_t, std::shared_ptr<Job>> m_jobs;
};

} // namespace ZEL::PX3
