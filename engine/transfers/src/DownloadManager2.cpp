/*
 * Runs download jobs and turns each listed file into a verified one in the download folder. A job
 * is scheduled, then started; run walks its files, fetchFile tries the sources of one file and
 * checks the result, and transfer makes the requests for one source. Callers steer a run through
 * flags in the Job, under its mutex, which the thread looks at between chunks and in its waits.
 * Where both locks are needed, the manager's is taken before the job's. A retryable failure leaves
 * the job idle until restartDownload.
 */
#include "transfers/DownloadManager2.h"

#include "PartToc.h"

#include "transfers/HTTPClient2.h"
#include "transfers/Network.h"

#include <gp/Digest.h>
#include <gp/FileType.h>
#include <gp/StreamDigest.h>
#include <gp/VolumeInfo.h>
#include <oslayer/FileHandle.h>
#include <oslayer/Files.h>
#include <oslayer/HostPath.h>

#include <algorithm>

namespace ZEL::PX3 {

namespace {

// Internal outcomes of a transfer that are no transfer codes.
constexpr int kPaused = -5;
constexpr int kAborted = -6;

// Statuses that may pass with time: 503 or 429 lets the job fall back to ready, while 404 does
// not.
bool retryableStatus(int status)
{
    return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

} // namespace

struct DownloadManager2::Outcome {
    int code = 0;
    bool retryable = false;
};

// Shared by the manager's map and the running thread, so it outlives clear until that thread is
// done. The mutex guards the flags and the restart count; files, callback and folder are set
// before the job enters the map and stay unchanged, so they are read without it.
struct DownloadManager2::Job {
    std::uint32_t id = 0;
    std::vector<FileInfo> files;
    MessageCallback callback;
    ZEL::GP::Path folder;

    std::mutex mutex;
    // Signalled by resume, abort and clear; waited on during a restart's delay and while paused.
    std::condition_variable wake;
    bool paused = false;
    bool aborted = false;
    bool silenced = false; // no message any more
    bool started = false;
    bool running = false; // a thread works on it (or waits to)
    // Counts over the whole job, not per file, and is not reset when a file succeeds.
    int restarts = 0;
    // Files before this index already have their final names. Only the single active run, or an
    // abort that found none, works with it.
    std::size_t nextFile = 0;
    std::thread thread;

    // The lock is released before the callback runs, because the callback may call restartDownload
    // or pauseDownload, which lock the same non-recursive mutex.
    void report(std::int32_t message, std::int32_t value, std::shared_ptr<ZEL::PA::MessageData> data = nullptr)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (silenced)
                return;
        }
        callback(message, value, data);
    }

    std::string pathOf(std::size_t index, const std::string& suffix) const
    {
        ZEL::GP::Path path = folder;
        path.setFileName(files[index].name + suffix);
        path.setFileType(ZEL::GP::FileType::byIndex(0));
        return path.fullText;
    }
    std::string part(std::size_t index) const { return pathOf(index, ".part"); }
    std::string toc(std::size_t index) const { return pathOf(index, ".part.toc"); }
    std::string final(std::size_t index) const { return pathOf(index, ""); }

    // Waits while paused; false when the job was aborted meanwhile.
    bool waitWhilePaused()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // An abort must end this wait too, or a paused job would sleep on until somebody resumed
        // it.
        wake.wait(lock, [&] { return !paused || aborted; });
        return !aborted;
    }
    // Abort wins over pause. Both results are negative, so they cannot be mistaken for a transfer
    // code when the sink returns them through HTTPClient2::get.
    int interruption()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return aborted ? kAborted : paused ? kPaused
                                           : 0;
    }
};

DownloadManager2& DownloadManager2::instance()
{
    static DownloadManager2 manager;
    return manager;
}

DownloadManager2::~DownloadManager2()
{
    clear();
}

int DownloadManager2::enable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_enabled = true;
    return 0;
}

bool DownloadManager2::isEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_enabled;
}

int DownloadManager2::setDownloadDir(const ZEL::GP::Path& folder)
{
    if (folder.isEmpty() || folder.fullText.empty())
        return ConnectionBase::InvalidJob;
    ZEL::GP::Path directory = folder;
    if (directory.kind != ZEL::GP::Path::Directory)
        directory.setDirectory(folder.fullText); // a folder named without its final separator
    if (!directory.directoryExists() && (!directory.createDirectories(true) || !directory.directoryExists()))
        return ConnectionBase::FolderUnusable;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored only once the folder exists, so a failed call leaves the earlier folder in use.
    m_folder = directory;
    return 0;
}

ZEL::GP::Path DownloadManager2::downloadDir() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_folder;
}

void DownloadManager2::setRetryDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_retryDelay = delay;
}

// All checks come before a number is taken, so a refused call leaves jobId untouched. Nothing is
// fetched until startDownload.
int DownloadManager2::scheduleDownload(const std::vector<FileInfo>& files, MessageCallback callback, std::uint32_t& jobId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_enabled)
        return ConnectionBase::NotInitialised;
    if (!FileInfo::validateList(files) || !callback)
        return ConnectionBase::InvalidJob;
    if (m_folder.isEmpty() || !m_folder.directoryExists())
        return ConnectionBase::FolderUnusable;
    auto job = std::make_shared<Job>();
    job->id = m_nextJob++;
    job->files = files;
    job->callback = std::move(callback);
    // The job keeps its own copy; a later setDownloadDir affects new jobs only.
    job->folder = m_folder;
    m_jobs.emplace(job->id, job);
    jobId = job->id;
    return 0;
}

// Returns a shared pointer, so the caller can go on using the job after the lock is released, even
// if clear drops it from the map.
std::shared_ptr<DownloadManager2::Job> DownloadManager2::find(std::uint32_t jobId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_jobs.find(jobId);
    return found == m_jobs.end() ? nullptr : found->second;
}

void DownloadManager2::launch(const std::shared_ptr<Job>& job, std::chrono::milliseconds wait)
{
    // Called with the job's lock held and `running` just set.
    // The last run has ended: it cleared `running` before its last message, which may be the one
    // that asked for this restart on the job's own thread.
    if (job->thread.joinable() && job->thread.get_id() == std::this_thread::get_id())
        job->thread.detach();
    else if (job->thread.joinable())
        job->thread.join();
    // Assigning over a joinable std::thread would terminate the process, hence the detach or join
    // above; a thread cannot join itself. The captured pointer keeps the job alive during run.
    job->thread = std::thread([this, job, wait] { run(job, wait); });
}

int DownloadManager2::startDownload(std::uint32_t jobId)
{
    if (!isEnabled())
        return ConnectionBase::NotInitialised;
    std::shared_ptr<Job> job = find(jobId);
    if (!job)
        return ConnectionBase::InvalidJob;
    std::lock_guard<std::mutex> lock(job->mutex);
    // This flag is never cleared, so a job starts once; later runs come from restartDownload.
    if (job->started)
        return ConnectionBase::InvalidJob;
    job->started = true;
    job->running = true;
    launch(job, std::chrono::milliseconds(0));
    return 0;
}

int DownloadManager2::pauseDownload(std::uint32_t jobId)
{
    std::shared_ptr<Job> job = find(jobId);
    if (!job)
        return ConnectionBase::InvalidJob;
    std::lock_guard<std::mutex> lock(job->mutex);
    // Only a request: the sink sees it when the next body chunk arrives, and the Paused message
    // then comes from the job's thread.
    job->paused = true;
    return 0;
}

int DownloadManager2::resumeDownload(std::uint32_t jobId)
{
    std::shared_ptr<Job> job = find(jobId);
    if (!job)
        return ConnectionBase::InvalidJob;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->paused = false;
    }
    job->wake.notify_all();
    return 0;
}

// A running job is only flagged, and its own run cleans up and reports. Without a run this call
// does both, on the caller's thread.
int DownloadManager2::abortDownload(std::uint32_t jobId)
{
    std::shared_ptr<Job> job = find(jobId);
    if (!job)
        return ConnectionBase::InvalidJob;
    bool idle = false;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->aborted = true;
        idle = !job->running;
        if (idle)
            job->running = true; // no run may start any more; this call ends the job
    }
    job->wake.notify_all();
    if (idle) {
        removeParts(job);
        job->report(ConnectionBase::Aborted, 0);
    }
    return 0;
}

int DownloadManager2::restartDownload(std::uint32_t jobId)
{
    // Held until the new thread is stored, so clear cannot take the job out of the map between the
    // lookup and the launch.
    std::lock_guard<std::mutex> managerLock(m_mutex);
    const auto found = m_jobs.find(jobId);
    if (found == m_jobs.end())
        return ConnectionBase::InvalidJob;
    const std::shared_ptr<Job> job = found->second;
    std::lock_guard<std::mutex> lock(job->mutex);
    if (job->running || job->aborted || !job->started)
        return 0;
    // The old count is the exponent: with a delay of 1 s the first five restarts wait 1, 2, 4, 8
    // and 16 s.
    const int restart = job->restarts++;
    job->running = true;
    launch(job, m_retryDelay * (1 << restart));
    return 0;
}

void DownloadManager2::stopJob(const std::shared_ptr<Job>& job)
{
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        // Set together with the abort under one lock, so a run that sees the abort also finds the
        // job silenced and keeps its part files.
        job->silenced = true;
        job->aborted = true;
    }
    job->wake.notify_all();
    // Joined without the job's mutex, which the run needs in order to finish. When clear is called
    // from the job's own callback, the thread is detached instead.
    if (job->thread.joinable() && job->thread.get_id() != std::this_thread::get_id())
        job->thread.join();
    else if (job->thread.joinable())
        job->thread.detach();
}

void DownloadManager2::clear()
{
    std::map<std::uint32_t, std::shared_ptr<Job>> jobs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The map is emptied under the lock but the threads are joined after it, since a callback
        // still running may call a method that needs m_mutex.
        jobs.swap(m_jobs);
    }
    for (auto& [id, job] : jobs)
        stopJob(job);
}

std::size_t DownloadManager2::jobCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_jobs.size();
}

void DownloadManager2::removeParts(const std::shared_ptr<Job>& job) const
{
    for (std::size_t i = job->nextFile; i < job->files.size(); ++i) {
        zel::os::deleteFile(job->part(i));
        zel::os::deleteFile(job->toc(i));
    }
}

void DownloadManager2::run(const std::shared_ptr<Job>& job, std::chrono::milliseconds wait)
{
    // Must come before the last message: a callback that answers Ready with restartDownload would
    // otherwise find the job running, and the restart would be dropped with result 0.
    auto end = [&] {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->running = false;
    };
    {
        std::unique_lock<std::mutex> lock(job->mutex);
        // Only an abort cuts the wait short; pausing or resuming does not. A first start passes 0
        // and goes straight on.
        job->wake.wait_for(lock, wait, [&] { return job->aborted; });
    }
    std::uint64_t total = 0;
    for (const FileInfo& file : job->files)
        total += file.size;
    Outcome outcome;
    if (job->interruption() != kAborted) {
        job->report(ConnectionBase::StateChanged, ConnectionBase::Connecting);
        // The index advances only after a file is finished, so a break leaves it at the failed
        // file, where a restart continues.
        for (; job->nextFile < job->files.size(); ++job->nextFile) {
            outcome = fetchFile(job, job->nextFile, total);
            if (outcome.code != 0)
                break;
        }
    } else
        outcome.code = kAborted;

    if (outcome.code == kAborted) {
        bool cleared;
        {
            std::lock_guard<std::mutex> lock(job->mutex);
            cleared = job->silenced;
        }
        // A job dropped by clear (the engine going down) keeps its part files for the next start.
        if (!cleared)
            removeParts(job);
        end();
        job->report(ConnectionBase::Aborted, 0);
        return;
    }
    if (outcome.code == 0) {
        end();
        // The data names the first file only, also when the job has several.
        job->report(ConnectionBase::Received, 0, std::make_shared<ZEL::PA::MsgDownloadCompletedData>(ZEL::GP::Path(job->final(0))));
        return;
    }
    int restarts;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        restarts = job->restarts;
    }
    end();
    // With a limit of 5, the first run and four restarts may fall back to ready; a failure in the
    // fifth restart becomes an Error.
    if (outcome.retryable && restarts < maxRestarts)
        job->report(ConnectionBase::StateChanged, ConnectionBase::Ready);
    else
        job->report(ConnectionBase::Error, outcome.code,
            std::make_shared<ZEL::PA::MsgErrorData>(
                std::make_shared<ZEL::PA::ErrorStack>(outcome.code, ConnectionBase::errorText(outcome.code))));
}

// Settles how much of an old part file counts, tries the sources until the size is reached, then
// verifies the part and renames it.
DownloadManager2::Outcome DownloadManager2::fetchFile(const std::shared_ptr<Job>& job, std::size_t index, std::uint64_t jobTotal)
{
    const FileInfo& file = job->files[index];
    const std::string part = job->part(index);
    const std::string tocPath = job->toc(index);
    const auto sha = file.hashes.find("sha-256");
    const std::string expectedHash = sha == file.hashes.end() ? std::string() : sha->second;

    // What an earlier run left is only kept when it was fetched for this very file.
    std::uint64_t have = 0;
    const std::optional<PartToc> toc = PartToc::read(tocPath);
    const auto record = zel::os::fileRecordByHandle(part);
    if (toc && record && toc->size == file.size && toc->sha256 == expectedHash && record->size <= file.size)
        have = record->size;
    else {
        zel::os::deleteFile(part);
        zel::os::deleteFile(tocPath);
    }

    std::vector<FileInfo::Source> sources = file.sources;
    // Lower numbers go first; the stable sort keeps document order among equal priorities.
    std::stable_sort(sources.begin(), sources.end(),
        [](const FileInfo::Source& a, const FileInfo::Source& b) { return a.priority < b.priority; });
    // The source the part file came from goes first, so that its validator means something.
    if (toc && have > 0) {
        std::stable_partition(sources.begin(), sources.end(), [&](const FileInfo::Source& s) {
            const auto url = Url::parse(s.url);
            return url && url->text() == toc->url;
        });
    }

    // Stays as it is when the loop makes no request, as with a part file that was already
    // complete; that case goes straight to verification.
    Outcome outcome{ConnectionBase::ServerError, false};
    bool retryable = false;
    for (const FileInfo::Source& source : sources) {
        if (have >= file.size)
            break;
        // `have` is passed by reference, so the next source continues where this one stopped.
        outcome = transfer(job, index, source, have, jobTotal);
        // A wrong size or a local disk problem ends the search; other failures move on to the next
        // source.
        if (outcome.code == 0 || outcome.code == kAborted || outcome.code == ConnectionBase::WrongSize || outcome.code == ConnectionBase::DiskFull
            || outcome.code == ConnectionBase::WriteFailed)
            break;
        // One source worth retrying is enough: if the first loses its connection and the second
        // answers 404, the job reports 106 but may still restart.
        retryable = retryable || outcome.retryable;
    }
    if (have < file.size) {
        if (outcome.code == 0)
            outcome.code = ConnectionBase::WrongSize; // the server's file ended early
        if (outcome.code == ConnectionBase::WrongSize) {
            zel::os::deleteFile(part);
            zel::os::deleteFile(tocPath);
        }
        outcome.retryable = outcome.retryable || retryable;
        return outcome;
    }

    if (index + 1 == job->files.size())
        job->report(ConnectionBase::StateChanged, ConnectionBase::Finalizing);
    // An empty file needs no request, so its part file is created here for the checks and the
    // rename below.
    if (file.size == 0 && !zel::os::entryExists(part)) {
        zel::os::FileHandle empty;
        const auto host = zel::os::toHostPath(part);
        if (!host || !empty.open(*host, zel::os::FileHandle::Access::WriteTruncate))
            return {ConnectionBase::WriteFailed, false};
    }
    const auto size = zel::os::fileRecordByHandle(part);
    if (!size || size->size != file.size) {
        zel::os::deleteFile(part);
        zel::os::deleteFile(tocPath);
        return {ConnectionBase::WrongSize, false};
    }
    // A mismatching part is deleted, since resuming from wrong bytes could never give the right
    // hash.
    if (!ZEL::GP::fileMatchesSizeAndSha256(ZEL::GP::Path(part), file.size, expectedHash)) {
        zel::os::deleteFile(part);
        zel::os::deleteFile(tocPath);
        return {ConnectionBase::ChecksumMismatch, false};
    }
    // If the rename fails, part and table of contents both stay, and a later run can verify again
    // without a download.
    if (!zel::os::replaceFile(part, job->final(index)))
        return {ConnectionBase::WriteFailed, false};
    // Removed last: if the process dies before this, the next fetch finds a table without a part
    // file and discards it.
    zel::os::deleteFile(tocPath);
    return {0, false};
}

DownloadManager2::Outcome DownloadManager2::transfer(const std::shared_ptr<Job>& job, std::size_t index,
    const FileInfo::Source& source, std::uint64_t& have,
    std::uint64_t jobTotal)
{
    const FileInfo& file = job->files[index];
    const std::optional<Url> url = Url::parse(source.url);
    if (!url)
        return {ConnectionBase::InvalidJob, false};
    // Progress covers the whole job: with files of 100 and 50 bytes, 20 bytes into the second are
    // reported as 120 of 150.
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < index; ++i)
        before += job->files[i].size;

    Network& network = Network::instance();
    HTTPClient2::Settings settings;
    settings.proxyHost = network.proxyHost();
    settings.proxyPort = network.proxyPort();
    settings.userAgent = network.userAgent();
    settings.extraCaFile = network.trustedCaFile();

    const std::string part = job->part(index);
    const auto host = zel::os::toHostPath(part);
    if (!host)
        return {ConnectionBase::WriteFailed, false};
    const auto sha = file.hashes.find("sha-256");

    for (;;) {
        // Read anew in each round, because the previous answer may have rewritten it with another
        // validator.
        const std::optional<PartToc> toc = PartToc::read(job->toc(index));
        // The volume must hold what is still to come before a byte is asked for.
        ZEL::GP::VolumeEntry volume;
        // The subtraction cannot wrap: `have` never exceeds the file's size, as fetchFile rejects
        // longer parts and the sink refuses surplus bytes. If no volume is found, the check is
        // skipped.
        if (ZEL::GP::VolumeInfo::findDrive(job->folder, volume) && volume.freeKiB() * 1024 < file.size - have)
            return {ConnectionBase::DiskFull, false};

        zel::os::FileHandle out;
        HTTPClient2 client(settings);
        HTTPClient2::Response response;
        HTTPClient2::Request request{source.url, {}, {}};
        if (have > 0) {
            request.rangeFrom = have;
            request.ifRange = toc ? toc->validator() : std::string();
        }
        log("DownloadManager2: GET " + url->describe() + (have ? " from " + std::to_string(have) : ""), 3);
        auto lastReport = std::chrono::steady_clock::now();
        const auto onHead = [&](const HTTPClient2::Response& head) -> int {
            std::uint64_t start = 0;
            // A partial answer must begin exactly at `have`: "bytes 500-999/1000" parses to 500. A
            // missing or malformed header becomes the largest number and is refused.
            if (head.status == 206) {
                const std::string range = head.header("content-range");
                try {
                    start = range.rfind("bytes ", 0) == 0 ? std::stoull(range.substr(6)) : ~0ull;
                } catch (const std::exception&) {
                    start = ~0ull;
                }
                if (start != have)
                    return ConnectionBase::ServerError;
            }
            // Set before the length check: with 500 of 1000 bytes present, a 200 carrying all 1000
            // would otherwise look too long.
            have = start; // 200: the whole file again
            if (head.contentLength && *head.contentLength > file.size - have)
                return ConnectionBase::WrongSize;
            // Update keeps the bytes already there, truncation drops them. Opening only now leaves
            // the part untouched when the request fails before any answer.
            if (!out.open(*host, have > 0 ? zel::os::FileHandle::Access::Update : zel::os::FileHandle::Access::WriteTruncate)
                || !out.seek(static_cast<std::int64_t>(have), SEEK_SET))
                return ConnectionBase::WriteFailed;
            // Written before the first body byte, so a process killed in mid-transfer leaves a
            // part file that the next run can match to its source.
            PartToc written{head.url.text(), head.header("etag"), head.header("last-modified"), file.size,
                sha == file.hashes.end() ? std::string() : sha->second};
            return written.write(job->toc(index)) ? 0 : ConnectionBase::WriteFailed;
        };
        const auto sink = [&](const char* data, std::size_t size) -> int {
            // The chunk in hand is dropped uncounted, and a resume asks for it again from `have`.
            if (const int stop = job->interruption())
                return stop;
            if (size > file.size - have)
                return ConnectionBase::WrongSize; // nothing beyond the expected size is written
            if (out.write(data, size) != size) {
                ZEL::GP::VolumeEntry full;
                return ZEL::GP::VolumeInfo::findDrive(job->folder, full) && full.freeKiB() * 1024 < size ? ConnectionBase::DiskFull : ConnectionBase::WriteFailed;
            }
            have += size;
            const auto now = std::chrono::steady_clock::now();
            // At most one report per 50 ms, except that the last byte is always reported, so
            // progress reaches the file's full size.
            if (have == file.size || now - lastReport >= std::chrono::milliseconds(50)) {
                lastReport = now;
                job->report(ConnectionBase::Progress, ConnectionBase::Transferring,
                    std::make_shared<ZEL::PA::MsgProgressData>(jobTotal, before + have, job->files.size(), index));
            }
            return 0;
        };
        const int code = client.get(request, response, onHead, sink);
        // Closed before the paths below wait, delete or reopen the part, and before fetchFile
        // checks and renames it.
        out.close();
        // The connection is already over here. The thread waits, then the loop sends a new request
        // with a range from `have`.
        if (code == kPaused) {
            job->report(ConnectionBase::Paused, 0);
            if (!job->waitWhilePaused())
                return {kAborted, false};
            job->report(ConnectionBase::StateChanged, ConnectionBase::Transferring);
            continue;
        }
        if (code == ConnectionBase::ServerError && response.status == 416 && have > 0) {
            // The part file is no prefix of what the server has now: start over.
            zel::os::deleteFile(part);
            // At 0 the next request carries no range, so a second 416 fails the test above and the
            // loop cannot repeat forever.
            have = 0;
            continue;
        }
        // A failed connect (102) or TLS handshake (103) is not retryable; fetchFile then turns to
        // the next source.
        const bool retryable = code == ConnectionBase::ConnectionLost || code == ConnectionBase::TimedOut || (code == ConnectionBase::ServerError && retryableStatus(response.status));
        return {code, retryable};
    }
}

} // namespace ZEL::PX3
