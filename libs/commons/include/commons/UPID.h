#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace zel::commons {

// The 16-byte identifier of a product, a UUID. Bytes stand in the order the text writes them.
class UPID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    UPID() = default; // all zero
    explicit UPID(const Bytes& bytes)
        : m_bytes(bytes) {}

    // Keeps every hexadecimal digit of the text and drops everything else; exactly 32 digits are
    // needed, else std::invalid_argument.
    static UPID fromString(const std::string& text);
    static UPID fromCString(const char* text);
    // A new RFC 4122 version-4 UUID; throws std::system_error naming the failing call.
    static UPID random();

    // 36 lower-case characters in groups of 8-4-4-4-12.
    std::string toString() const;
    std::string toAsciiString() const;

    const Bytes& bytes() const { return m_bytes; }
    bool isNull() const;

    friend bool operator==(const UPID& a, const UPID& b) { return a.m_bytes == b.m_bytes; }
    friend bool operator!=(const UPID& a, const UPID& b) { return !(a == b); }
    // Byte-wise order, taken eight bytes at a time: ordered indexes compare ids on every step.
    friend bool operator<(const UPID& a, const UPID& b)
    {
        const std::uint64_t highA = word(a.m_bytes, 0), highB = word(b.m_bytes, 0);
        return highA != highB ? highA < highB : word(a.m_bytes, 8) < word(b.m_bytes, 8);
    }

private:
    static std::uint64_t word(const Bytes& bytes, std::size_t at)
    {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::uint64_t value;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return __builtin_bswap64(value);
#else
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 8; ++i)
            value = value << 8 | bytes[at + i];
        return value;
#endif
    }

    Bytes m_bytes{};
};

} // namespace zel::commons

template <>
struct std::hash<zel::commons::UPID> {
    std::size_t operator()(const zel::commons::UPID& upid) const noexcept;
};
