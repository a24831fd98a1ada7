#pragma once

#include "transfers/ConnectionBase.h"
#include "transfers/FileInfo.h"

#include <engine/NotificationData.h>
#include <engine/SupportsLogging.h>

#include <gp/Path.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ZEL::PX3 {

// The engine's download manager: jobs that fetch the files of a metalink into the download folder,
// one file after another, on a thread of their own. Sources are local "file:" URLs. A file gets its
// final name only after its size and any SHA-256 of the description matched.
// Transfer codes: 0 ok, 112 not initialised, 113 invalid file list, job or folder, 116 the
// download folder cannot be used.
class DownloadManager2 : public SupportsLogging {
public:
    using MessageCallback =
        std::function<void(std::int32_t message, std::int32_t value, const std::shared_ptr<ZEL::PA::MessageData>& data)>;

    static DownloadManager2& instance();

    // Always 0.
    int enable();
    bool isEnabled() const;
    // 0 when the folder exists or was created, 113 for an empty path, 116 when it cannot be made.
    int setDownloadDir(const ZEL::GP::Path& folder);
    ZEL::GP::Path downloadDir() const;

    // A new job of the files; its messages (ConnectionBase::eMessage) go to the callback, from the
    // job's thread, never after the job was aborted, cleared or restarted away.
    int scheduleDownload(const std::vector<FileInfo>& files, MessageCallback callback, std::uint32_t& jobId);
    int startDownload(std::uint32_t jobId);
    int pauseDownload(std::uint32_t jobId);
    int resumeDownload(std::uint32_t jobId);
    // Stops the job, removes its partial file and reports message 6 as its last one.
    int abortDownload(std::uint32_t jobId);
    // Runs a job that fell back to ready once more from its first unfinished file.
    int restartDownload(std::uint32_t jobId);
    // Drops every job without another message.
    void clear();
    std::size_t jobCount() const;

private:
    struct Job;

    DownloadManager2() = default;
    ~DownloadManager2() override;

    void run(const std::shared_ptr<Job>& job);
    bool fetchFile(const std::shared_ptr<Job>& job, std::size_t index, std::uint64_t& jobDone, std::uint64_t jobTotal);
    std::shared_ptr<Job> find(std::uint32_t jobId) const;
    void stopJob(const std::shared_ptr<Job>& job);

    mutable std::mutex m_mutex;
    bool m_enabled = false;
    ZEL::GP::Path m_folder;
    std::uint32_t m_nextJob = 1;
    std::map<std::uint32_t, std::shared_ptr<Job>> m_jobs;
};

} // namespace ZEL::PX3
