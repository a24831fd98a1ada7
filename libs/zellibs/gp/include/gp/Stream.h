#pragma once

#include "gp/Storage.h"

#include <cstdint>

namespace ZEL::GP {

// Typed reads and writes over a storage it points at but never owns. Byte order 1 means as stored
// in memory (little-endian); any other value byte-swaps the 32-bit values. A short read leaves the
// missing bytes zero; callers see it in the storage's state.
class Stream {
public:
    Stream() = default;
    explicit Stream(IStorage* storage)
        : m_storage(storage) {}
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void setStorage(IStorage* storage) { m_storage = storage; }
    IStorage* storage() const { return m_storage; }

    std::uint64_t read(void* buffer, std::uint64_t n);
    std::uint64_t write(const void* buffer, std::uint64_t n);

    std::uint32_t readByte();
    void writeByte(std::int32_t value);
    void writeByte(std::uint32_t value);
    std::int32_t readInt32();
    std::uint32_t readUInt32();
    void writeInt32(std::int32_t value);
    void writeUInt32(std::uint32_t value);

    std::int32_t byteOrder = 1;

protected:
    IStorage* m_storage = nullptr;
};

} // namespace ZEL::GP
