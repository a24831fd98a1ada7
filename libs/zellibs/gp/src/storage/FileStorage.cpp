/*
 * Gives a stream storage over one operating system file, with its state and a cached size. open()
 * prepares the file, opens it and takes the lock, and records mode, path and state only once all
 * of that has worked. A short read or failed write sets StateError, which a successful seek()
 * turns back into StateOk.
 */
#include "gp/FileStorage.h"

#include "oslayer/FileHandle.h"
#include "oslayer/Files.h"
#include "oslayer/HostPath.h"

#include <cstdio>

namespace ZEL::GP {

using zel::os::FileHandle;

FileStorage::FileStorage()
    : m_file(std::make_unique<FileHandle>()) {}

FileStorage::~FileStorage()
{
    if (isOpen())
        close();
}

bool FileStorage::open(const Path& path, std::int32_t mode, std::int32_t lock)
{
    if (isOpen())
        close();
    FileHandle::Access access;
    switch (mode) {
    case OpenRead: access = FileHandle::Access::Read; break;
    case OpenWrite:
        // Refused here, before any file is created or truncated.
        if (path.kind != Path::Kind::File || !path.fileType)
            return false;
        access = FileHandle::Access::WriteTruncate;
        break;
    case OpenUpdate: access = FileHandle::Access::Update; break;
    default: return false;
    }
    // A file made just now is empty already: it is opened without truncation, since a file
    // truncated to nothing gets written back to the disk when it is closed.
    const bool created = mode == OpenWrite && zel::os::createNewFile(path.fullText);
    if (created)
        access = FileHandle::Access::Update;
    else if (mode != OpenRead)
        path.createEmptyFile();

    auto host = zel::os::toHostPath(path.fullText);
    if (!host || !m_file->open(*host, access)) {
        m_state = StateError;
        return false;
    }
    if (lock == LockExclusiveNoWait || lock == LockExclusiveWait) {
        if (!m_file->lockExclusive(lock == LockExclusiveWait)) {
            // Without this a refused lock would leave the file open behind a failed open().
            m_file->close();
            m_state = StateError;
            return false;
        }
    }
    m_mode = mode;
    m_state = StateOk;
    m_locked = lock != LockNone;
    m_path = path;
    refreshSize();
    return true;
}

void FileStorage::refreshSize()
{
    std::int64_t size = m_file->size();
    // A negative size means failure; cast directly it would become a huge number.
    m_size = size < 0 ? 0 : std::uint64_t(size);
}

void FileStorage::close()
{
    if (!isOpen())
        return;
    // The lock is released while the handle is still open.
    if (m_locked) {
        flush();
        m_file->unlock();
    }
    m_file->close();
    m_mode = OpenModeNone;
    m_state = StateClosed;
    m_size = 0;
    m_path.clear();
    m_locked = false;
}

void FileStorage::flush()
{
    // Writes go straight to the file; only the cached size needs renewing.
    if (m_file->isOpen())
        refreshSize();
}

std::uint64_t FileStorage::size()
{
    // write() does not update m_size, so a writable file is measured again.
    if (isWritable() && m_file->isOpen())
        refreshSize();
    return m_size;
}

std::uint64_t FileStorage::read(void* buffer, std::uint64_t n)
{
    if (!isUsable())
        return 0;
    std::uint64_t got = m_file->read(buffer, n);
    // A short read is an error even though its bytes are delivered: asking for 100 with 60 left
    // returns 60 and sets StateError. Only a full read that stops at the end sets StateEndOfFile.
    if (got < n)
        m_state = StateError;
    else if (m_file->atEnd())
        m_state = StateEndOfFile;
    return got;
}

std::uint64_t FileStorage::write(const void* buffer, std::uint64_t n)
{
    if (!isUsable())
        return 0;
    if (m_file->write(buffer, n) == n) {
        m_state = StateOk;
        return n;
    }
    // A partial write is reported as 0, although some bytes may have reached the file.
    m_state = StateError;
    return 0;
}

std::int64_t FileStorage::tell()
{
    if (!isOpen())
        return -1;
    std::int64_t at = m_file->tell();
    if (at < 0)
        m_state = StateError;
    return at;
}

void FileStorage::seek(std::int64_t offset, std::int32_t origin)
{
    // Asks the handle and not the state, so that a seek can still recover after an error. Only a
    // move relative to the current position also needs isUsable().
    if (!m_file->isOpen())
        return;
    int whence;
    switch (origin) {
    case SeekBegin: whence = SEEK_SET; break;
    case SeekCurrent:
        if (!isUsable())
            return;
        whence = SEEK_CUR;
        break;
    case SeekEnd: whence = SEEK_END; break;
    default: return;
    }
    if (!m_file->seek(offset, whence)) {
        m_state = StateError;
        return;
    }
    if (m_state == StateClosed || m_state == StateError)
        m_state = StateOk;
}

} // namespace ZEL::GP
