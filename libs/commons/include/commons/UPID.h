#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zel::commons {

/// The 16-byte identifier of a product. The bytes stand in the order in which the text form
/// writes them (no group is byte-swapped).
class UPID
{
public:
    UPID() = default;

    /// Keeps only the hexadecimal digits of the text; exactly 32 must remain, otherwise
    /// std::invalid_argument is thrown.
    static UPID fromString(const std::string& text);
    static UPID fromCString(const char* text);
    static UPID parse(const std::string& text) { return fromString(text); }

    /// Lower-case 8-4-4-4-12 form, 36 characters.
    std::string toString() const;

    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

    bool operator==(const UPID& other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const UPID& other) const { return m_bytes != other.m_bytes; }
    bool operator<(const UPID& other) const { return m_bytes < other.m_bytes; }

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

} // namespace zel::commons
