#pragma once

#include "commons/UPID.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zel::commons {

// Identifies one download: an update of the account service (its update id) or a record of the
// client's download lists and scheduler. 16 bytes with the identity, order and text form of a
// UPID; all zero is "no download".
class DownloadID {
public:
    using Bytes = UPID::Bytes;

    DownloadID() = default;
    explicit DownloadID(const Bytes& bytes)
        : m_bytes(bytes) {}
    explicit DownloadID(const UPID& id)
        : m_bytes(id.bytes()) {}
    // The number in the last eight bytes, most significant first: fixed ids for lists and tests.
    explicit DownloadID(std::uint64_t number);

    // A new random identifier (a version-4 UUID).
    static DownloadID next();
    // As UPID::fromString: exactly 32 hexadecimal digits, anything else in between dropped;
    // std::invalid_argument otherwise.
    static DownloadID fromString(const std::string& text);

    const Bytes& bytes() const { return m_bytes; }
    UPID upid() const { return UPID(m_bytes); }
    bool isNull() const { return upid().isNull(); }
    bool isValid() const { return !isNull(); }
    // 36 lower-case characters in groups of 8-4-4-4-12.
    std::string toString() const { return upid().toString(); }

    friend bool operator==(const DownloadID& a, const DownloadID& b) { return a.m_bytes == b.m_bytes; }
    friend bool operator!=(const DownloadID& a, const DownloadID& b) { return !(a == b); }
    friend bool operator<(const DownloadID& a, const DownloadID& b) { return a.m_bytes < b.m_bytes; }

private:
    Bytes m_bytes{};
};

} // namespace zel::commons

template <>
struct std::hash<zel::commons::DownloadID> {
    std::size_t operator()(const zel::commons::DownloadID& id) const noexcept
    {
        return std::hash<zel::commons::UPID>()(id.upid());
    }
};
