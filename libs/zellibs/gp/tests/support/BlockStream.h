#pragma once

#include "gp/MemoryStream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zel::test {

// A memory stream over a block of its own, open for reading and writing over the first `limit`
// bytes (so that its data ends there). The block never grows.
class BlockStream : public ZEL::GP::MemoryStream {
public:
    explicit BlockStream(std::vector<std::uint8_t> bytes, std::size_t limit = SIZE_MAX)
        : block(std::move(bytes))
    {
        memoryStorage().open(ZEL::GP::OpenUpdate, block.data(), std::min(limit, block.size()));
    }

    // The bytes in front of the current position: what has been written so far.
    std::vector<std::uint8_t> written() const
    {
        return {block.begin(), block.begin() + std::max<std::int64_t>(0, m_storage->tell())};
    }

    std::vector<std::uint8_t> block;
};

} // namespace zel::test
