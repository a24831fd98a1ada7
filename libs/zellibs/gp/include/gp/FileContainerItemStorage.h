#pragma once

#include "gp/Path.h"
#include "gp/RangeLimitingStorage.h"

#include <memory>

namespace ZEL::GP {

class FileContainerStorage;

// A window over one item of a container file. Opened by path, it owns the container it opened.
class FileContainerItemStorage : public RangeLimitingStorage {
public:
    FileContainerItemStorage();
    ~FileContainerItemStorage() override;

    using RangeLimitingStorage::open;
    // Opens the item that the path's container sub-path names; the lock applies to the part files.
    bool open(const Path& path, std::int32_t mode, std::int32_t lock);
    void close();

    FileContainerStorage* container() const { return m_container.get(); }

private:
    std::unique_ptr<FileContainerStorage> m_container;
    bool m_locked = false;
};

} // namespace ZEL::GP
