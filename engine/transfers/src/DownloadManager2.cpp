#include "transfers/DownloadManager2.h"

#include <gp/FileStream.h>
#include <gp/FileType.h>
#include <gp/Text.h>
#include <oslayer/HostPath.h>

#include <openssl/evp.h>

#include <atomic>

namespace ZEL::PX3 {

struct DownloadManager2::Job {
    std::uint32_t id = 0;
    std::vector<FileInfo> files;
    MessageCallback callback;
    ZEL::GP::Path folder;

    std::mutex mutex;
    std::condition_variable wake;
    bool paused = false;
    bool aborted = false;
    bool silenced = false; // no message any more
    std::atomic<bool> ended{false};
    std::thread thread;

    void report(std::int32_t message, std::int32_t value, std::shared_ptr<ZEL::PA::MessageData> data = nullptr)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (silenced)
                return;
        }
        callback(message, value, data);
    }

    ZEL::GP::Path partPath(std::size_t index) const
    {
        ZEL::GP::Path path = folder;
        path.setFileName(files[index].name + ".part");
        path.setFileType(ZEL::GP::FileType::byIndex(0));
        return path;
    }

    ZEL::GP::Path finalPath(std::size_t index) const
    {
        ZEL::GP::Path path = folder;
        path.setFileName(files[index].name);
        path.setFileType(ZEL::GP::FileType::byIndex(0));
        return path;
    }
};

namespace {

constexpr std::size_t kChunk = 1 << 20;

// The platform path of a "file:" source; empty for other schemes.
ZEL::GP::Path sourcePath(const FileInfo& file)
{
    for (const FileInfo::Source& source : file.sources) {
        if (source.url.compare(0, 5, "file:") != 0)
            continue;
        std::string rest = source.url.substr(5);
        if (rest.compare(0, 2, "//") == 0)
            rest.erase(0, 2);
        if (!rest.empty() && rest[0] == '/')
            return ZEL::GP::Path(zel::os::fromHostPath(rest));
        return ZEL::GP::Path(rest);
    }
    return ZEL::GP::Path();
}

} // namespace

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
        return 113;
    ZEL::GP::Path directory = folder;
    if (directory.kind != ZEL::GP::Path::Directory)
        directory.setDirectory(folder.fullText); // a folder named without its final separator
    if (!directory.directoryExists() && (!directory.createDirectories(true) || !directory.directoryExists()))
        return 116;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folder = directory;
    return 0;
}

ZEL::GP::Path DownloadManager2::downloadDir() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_folder;
}

int DownloadManager2::scheduleDownload(const std::vector<FileInfo>& files, MessageCallback callback, std::uint32_t& jobId)
{
    std::vector<std::shared_ptr<Job>> ended;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_enabled)
        return 112;
    if (!FileInfo::validateList(files) || !callback)
        return 113;
    if (m_folder.isEmpty() || !m_folder.directoryExists())
        return 116;
    // Jobs whose threads have ended go now.
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->second->ended && it->second->thread.joinable()) {
            it->second->thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
    auto job = std::make_shared<Job>();
    job->id = m_nextJob++;
    job->files = files;
    job->callback = std::move(callback);
    job->folder = m_folder;
    m_jobs.emplace(job->id, job);
    jobId = job->id;
    return 0;
}

std::shared_ptr<DownloadManager2::Job> DownloadManager2::find(std::uint32_t jobId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_jobs.find(jobId);
    return found == m_jobs.end() ? nullptr : found->second;
}

int DownloadManager2::startDownload(std::uint32_t jobId)
{
    if (!isEnabled())
        return 112;
    std::shared_ptr<Job> job = find(jobId);
    if (!job || job->thread.joinable())
        return 113;
    job->thread = std::thread([this, job] { run(job); });
    return 0;
}

int DownloadManager2::pauseDownload(std::uint32_t jobId)
{
    std::shared_ptr<Job> job = find(jobId);
    if (!job)
        return 113;
    std::lock_guard<std::mutex> lock(job->mutex);
    job->paused = true;
    return 0;
}

int DownloadManager2::resumeDownload(std::uint32_t jobId)
{
    std::shared_ptr<Job> job = find(jobId);
    if (!job)
        return 113;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->paused = false;
    }
    job->wake.notify_all();
    return 0;
}

int DownloadManager2::abortDownload(std::uint32_t jobId)
{
    std::shared_ptr<Job> job = find(jobId);
    if (!job)
        return 113;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->aborted = true;
    }
    job->wake.notify_all();
    return 0;
}

int DownloadManager2::restartDownload(std::uint32_t jobId)
{
    std::shared_ptr<Job> job = find(jobId);
    if (!job)
        return 113;
    // Only a job whose thread has ended can run again.
    if (!job->ended)
        return 0;
    if (job->thread.joinable())
        job->thread.join();
    job->ended = false;
    job->thread = std::thread([this, job] { run(job); });
    return 0;
}

void DownloadManager2::stopJob(const std::shared_ptr<Job>& job)
{
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->silenced = true;
        job->aborted = true;
    }
    job->wake.notify_all();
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

void DownloadManager2::run(const std::shared_ptr<Job>& job)
{
    job->report(ConnectionBase::StateChanged, ConnectionBase::Connecting);
    std::uint64_t total = 0;
    for (const FileInfo& file : job->files)
        total += file.size;
    std::uint64_t done = 0;
    bool ok = true;
    for (std::size_t i = 0; ok && i < job->files.size(); ++i)
        ok = fetchFile(job, i, done, total);
    if (ok) {
        job->report(ConnectionBase::StateChanged, ConnectionBase::Finalizing);
        for (std::size_t i = 0; i < job->files.size(); ++i) {
            const ZEL::GP::Path part = job->partPath(i);
            const ZEL::GP::Path target = job->finalPath(i);
            if (target.exists())
                target.remove();
            if (!part.moveTo(target)) {
                part.remove();
                job->report(ConnectionBase::Error, 117);
                ok = false;
                break;
            }
        }
    }
    if (ok)
        job->report(ConnectionBase::Received, 0, std::make_shared<ZEL::PA::MsgDownloadCompletedData>(job->finalPath(0)));
    job->ended = true;
}

bool DownloadManager2::fetchFile(const std::shared_ptr<Job>& job, std::size_t index, std::uint64_t& jobDone,
                                 std::uint64_t jobTotal)
{
    const FileInfo& file = job->files[index];
    const ZEL::GP::Path part = job->partPath(index);
    auto fail = [&](std::int32_t code) {
        part.remove();
        for (std::size_t i = 0; i < index; ++i)
            job->partPath(i).remove();
        job->report(ConnectionBase::Error, code);
        return false;
    };
    ZEL::GP::FileStream in;
    const ZEL::GP::Path source = sourcePath(file);
    if (source.isEmpty() || !in.open(source, ZEL::GP::OpenRead, ZEL::GP::LockNone))
        return fail(106);
    ZEL::GP::FileStream out;
    if (!out.open(part, ZEL::GP::OpenWrite, ZEL::GP::LockNone))
        return fail(117);

    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> sha(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr);
    std::vector<char> buffer(kChunk);
    std::uint64_t fileDone = 0;
    bool announcedPause = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(job->mutex);
            if (job->paused && !job->aborted && !announcedPause) {
                lock.unlock();
                job->report(ConnectionBase::Paused, 0);
                announcedPause = true;
                lock.lock();
            }
            job->wake.wait(lock, [&] { return !job->paused || job->aborted; });
            if (job->aborted) {
                lock.unlock();
                in.close();
                out.close();
                part.remove();
                for (std::size_t i = 0; i < index; ++i)
                    job->partPath(i).remove();
                job->report(ConnectionBase::Aborted, 0);
                return false;
            }
        }
        if (announcedPause) {
            announcedPause = false;
            job->report(ConnectionBase::StateChanged, ConnectionBase::Transferring);
        }
        const std::uint64_t got = in.read(buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (file.hasSize && fileDone + got > file.size) {
            in.close();
            out.close();
            return fail(111); // nothing is written beyond the expected size
        }
        if (out.write(buffer.data(), got) != got) {
            in.close();
            out.close();
            return fail(117);
        }
        EVP_DigestUpdate(sha.get(), buffer.data(), got);
        fileDone += got;
        jobDone += got;
        job->report(ConnectionBase::Progress, ConnectionBase::Transferring,
                    std::make_shared<ZEL::PA::MsgProgressData>(jobTotal, jobDone, job->files.size(), index));
    }
    in.close();
    out.close();
    if (file.hasSize && fileDone != file.size)
        return fail(111);
    const auto hash = file.hashes.find("sha-256");
    if (hash != file.hashes.end()) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(sha.get(), digest, &length);
        if (ZEL::GP::bytesToHex(digest, length) != hash->second)
            return fail(114);
    }
    return true;
}

} // namespace ZEL::PX3
