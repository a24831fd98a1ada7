#pragma once

#include "gp/MemoryStorage.h"
#include "gp/Stream.h"

namespace ZEL::GP {

// A stream carrying its own memory storage. Its user opens that storage with
// memoryStorage().open(OpenRead, data, size) and then reads through the stream.
template <class StreamType>
class MemoryStreamBase : public StreamType {
public:
    MemoryStreamBase() { this->setStorage(&m_memory); }
    ~MemoryStreamBase() override = default;

    MemoryStorage& memoryStorage() { return m_memory; }

protected:
    MemoryStorage m_memory;
};

class MemoryStream : public MemoryStreamBase<Stream> {
public:
    ~MemoryStream() override = default;
};

} // namespace ZEL::GP
