#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace xmltest {

// A stream over a byte vector with the platform stream's typed 32-bit values (byte order 1 = as in
// memory, little-endian; any other value swaps). `limit` makes the data end early.
struct ByteStream {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    std::size_t limit = SIZE_MAX;
    std::int32_t byteOrder = 1;

    std::uint64_t read(void* buffer, std::uint64_t n)
    {
        const std::size_t end = std::min(limit, bytes.size());
        const std::size_t count = std::min<std::size_t>(n, end > position ? end - position : 0);
        std::memcpy(buffer, bytes.data() + position, count);
        position += count;
        return count;
    }
    std::uint64_t write(const void* buffer, std::uint64_t n)
    {
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        return n;
    }
    std::uint32_t readUInt32()
    {
        std::uint8_t b[4] = {};
        read(b, 4);
        const std::uint32_t value = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
        return byteOrder == 1 ? value : __builtin_bswap32(value);
    }
    void writeUInt32(std::uint32_t value)
    {
        if (byteOrder != 1)
            value = __builtin_bswap32(value);
        const std::uint8_t b[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 24)};
        write(b, 4);
    }
};

} // namespace xmltest
