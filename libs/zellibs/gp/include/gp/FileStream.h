#pragma once

#include "gp/FileContainerItemStorage.h"
#include "gp/FileStorage.h"
#include "gp/Path.h"
#include "gp/Stream.h"

namespace ZEL::GP {

// A stream carrying a file storage and a container-item storage; it reads through whichever the
// last open used.
template <class StreamType>
class FileStreamBase : public StreamType {
public:
    FileStreamBase() { this->setStorage(&m_file); }
    ~FileStreamBase() override = default;

    FileStorage& fileStorage() { return m_file; }
    FileContainerItemStorage& itemStorage() { return m_item; }

protected:
    FileStorage m_file;
    FileContainerItemStorage m_item;
};

// A path with a container sub-path opens the item inside the container file; any other path opens
// the file itself.
class FileStream : public FileStreamBase<Stream> {
public:
    FileStream() = default;
    ~FileStream() override;

    bool open(const Path& path, std::int32_t mode, std::int32_t lock);
    void close();
};

} // namespace ZEL::GP
