#pragma once

#include "gp/Path.h"
#include "gp/Storage.h"

#include <memory>

namespace zel::os {
class FileHandle;
}

namespace ZEL::GP {

// A storage over one file. Mode 1 opens for reading, 2 creates or truncates, 3 updates (creating
// a missing file first). Lock kinds 1 and 2 take an exclusive whole-file lock, held until close,
// that also keeps out a second storage of the same process.
class FileStorage : public IStorage {
public:
    FileStorage();
    ~FileStorage() override;
    FileStorage(const FileStorage&) = delete;
    FileStorage& operator=(const FileStorage&) = delete;

    bool open(const Path& path, std::int32_t mode, std::int32_t lock);
    void close();
    void flush();
    // Cached size; asked again each time while the storage is writable.
    std::uint64_t size();

    std::uint64_t read(void* buffer, std::uint64_t n) override;
    std::uint64_t write(const void* buffer, std::uint64_t n) override;
    std::int64_t tell() override;
    using IStorage::seek;
    void seek(std::int64_t offset, std::int32_t origin) override;

    const Path& path() const { return m_path; }

private:
    void refreshSize();

    Path m_path;
    std::unique_ptr<zel::os::FileHandle> m_file;
    std::uint64_t m_size = 0;
    bool m_locked = false;
};

} // namespace ZEL::GP
