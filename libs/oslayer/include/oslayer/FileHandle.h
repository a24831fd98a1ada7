#pragma once

#include <cstdint>
#include <string>

namespace zel::os {

// An open host file with its own 64-bit position, standing for a C runtime file opened in
// untranslated byte mode ("rb", "wb", "r+b"). Unbuffered: every read and write goes to the file at
// once, so flush has nothing to do and a whole-file lock guards exactly what is on disk.
class FileHandle {
public:
    // "rb", "wb", "r+b", create-new; WriteNoFollow is "wb" that refuses a symbolic link in the last
    // component, for files written where an archive's names decide (never through a planted link).
    enum class Access {
        Read,
        WriteTruncate,
        Update,
        CreateNew,
        WriteNoFollow
    };

    FileHandle() = default;
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Opens a host path; "wb" creates or truncates, "rb" and "r+b" need an existing file, create-new
    // fails when the file exists.
    bool open(const std::string& hostPath, Access access);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // Reads up to n bytes at the position, retrying short reads until n came or the file ended;
    // atEnd() then tells whether the end was hit.
    std::uint64_t read(void* buffer, std::uint64_t n);
    std::uint64_t write(const void* buffer, std::uint64_t n);
    bool atEnd() const { return m_atEnd; }

    // SEEK_SET, SEEK_CUR, SEEK_END semantics; a negative result fails and keeps the position.
    bool seek(std::int64_t offset, int whence);
    std::int64_t tell() const { return m_fd >= 0 ? m_position : -1; }
    // Size of the open file, -1 on failure.
    std::int64_t size() const;

    // SetFileTime of the last-write time of the open file, in seconds since 1970-01-01 UTC.
    bool setModifiedTime(std::int64_t secondsSince1970);
    // Whole-file exclusive lock (stands for LockFileEx over the whole range). Also excludes a
    // second handle of the same process on the same file.
    bool lockExclusive(bool wait);
    void unlock();

private:
    int m_fd = -1;
    std::int64_t m_position = 0;
    bool m_atEnd = false;
};

} // namespace zel::os
