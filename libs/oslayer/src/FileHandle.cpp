/*
 * Wraps a host file descriptor with its own read and write position. Reads and writes name that
 * position in the system call and advance it by what was really moved, so the descriptor's kernel
 * offset plays no part. A negative descriptor means closed, and the operations then fail or do
 * nothing. The handle also records whether a read ran into the end of the file.
 */
#include "oslayer/FileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::os {

namespace {
// One system call moves at most this much; larger requests loop.
constexpr std::uint64_t kMaxChunk = std::uint64_t(1) << 30;
} // namespace

FileHandle::~FileHandle() { close(); }

bool FileHandle::open(const std::string& hostPath, Access access)
{
    // Any file held before is given up first, even if the new open then fails.
    close();
    int flags = O_CLOEXEC;
    switch (access) {
    case Access::Read: flags |= O_RDONLY; break;
    case Access::WriteTruncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Access::Update: flags |= O_RDWR; break;
    case Access::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so the
    // link's target is not truncated.
    case Access::WriteNoFollow: flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    }
    int fd;
    do {
        fd = ::open(hostPath.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // Linux lets a folder be opened for reading, so it has to be refused here.
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_position = 0;
    m_atEnd = false;
    return true;
}

// Resetting the descriptor makes a second close harmless; without it, a number since reused for
// another file could be closed.
void FileHandle::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_position = 0;
    m_atEnd = false;
}

std::uint64_t FileHandle::read(void* buffer, std::uint64_t n)
{
    if (m_fd < 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    std::uint64_t done = 0;
    while (done < n) {
        std::uint64_t chunk = n - done < kMaxChunk ? n - done : kMaxChunk;
        ssize_t got = ::pread(m_fd, out + done, chunk, m_position);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Only a read that finds nothing more sets the flag. For a 10-byte file, read(10)
            // returns 10 and leaves it clear, while read(12) returns 10 and sets it.
            if (got == 0)
                m_atEnd = true;
            break;
        }
        done += std::uint64_t(got);
        m_position += got;
    }
    return done;
}

std::uint64_t FileHandle::write(const void* buffer, std::uint64_t n)
{
    if (m_fd < 0)
        return 0;
    const auto* in = static_cast<const char*>(buffer);
    std::uint64_t done = 0;
    while (done < n) {
        std::uint64_t chunk = n - done < kMaxChunk ? n - done : kMaxChunk;
        ssize_t put = ::pwrite(m_fd, in + done, chunk, m_position);
        if (put < 0 && errno == EINTR)
            continue;
        // On an error the count written so far is returned, so callers must compare it with n.
        if (put <= 0)
            break;
        done += std::uint64_t(put);
        m_position += put;
    }
    m_atEnd = false;
    return done;
}

bool FileHandle::seek(std::int64_t offset, int whence)
{
    if (m_fd < 0)
        return false;
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = m_position;
    else if (whence == SEEK_END) {
        base = size();
        if (base < 0)
            return false;
    } else if (whence != SEEK_SET)
        return false;
    // The base is not negative, so only a positive offset can overflow. In a 100-byte file,
    // SEEK_END with -10 gives 90 and with -101 is refused; a position past the end is allowed.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
        return false;
    m_position = base + offset;
    m_atEnd = false;
    return true;
}

std::int64_t FileHandle::size() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return std::int64_t(st.st_size);
}

// flock locks are advisory and belong to the open file, so two handles opened separately on one
// file exclude each other even within a process. Without wait, a lock held elsewhere gives false
// at once.
bool FileHandle::lockExclusive(bool wait)
{
    if (m_fd < 0)
        return false;
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void FileHandle::unlock()
{
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_UN);
}

} // namespace zel::os

namespace zel::os {

bool FileHandle::setModifiedTime(std::int64_t secondsSince1970)
{
    if (m_fd < 0)
        return false;
    timespec times[2];
    // UTIME_OMIT leaves the access time unchanged.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(secondsSince1970);
    times[1].tv_nsec = 0;
    return ::futimens(m_fd, times) == 0;
}

} // namespace zel::os
