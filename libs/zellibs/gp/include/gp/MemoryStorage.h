#pragma once

#include "gp/Storage.h"

namespace ZEL::GP {

// A storage over a caller-owned block of fixed size; the block never grows.
class MemoryStorage : public IStorage {
public:
    // Sets the mode and the block, position 0, state ok; always true.
    bool open(std::int32_t mode, void* data, std::uint64_t size);

    std::uint64_t read(void* buffer, std::uint64_t n) override;
    std::uint64_t write(const void* buffer, std::uint64_t n) override;
    std::int64_t tell() override;
    using IStorage::seek;
    void seek(std::int64_t offset, std::int32_t origin) override;

    std::uint64_t size() const { return m_size; }

private:
    // Bytes of a transfer that fit the block; a transfer that does not fit sets the error state.
    std::uint64_t clipToBlock(std::uint64_t n);
    void markEndIfAtEnd();

    std::uint8_t* m_data = nullptr;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
};

} // namespace ZEL::GP
