#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zel::commons {

// Identifies one download in the client's download lists and scheduler. A plain number that is
// unique within the process; 0 is "no download".
class DownloadID {
public:
    DownloadID() = default;
    explicit DownloadID(std::uint64_t value) : m_value(value) {}

    // A new identifier, never returned before in this process.
    static DownloadID next();

    std::uint64_t value() const { return m_value; }
    bool isValid() const { return m_value != 0; }
    std::string toString() const { return std::to_string(m_value); }

    friend bool operator==(DownloadID a, DownloadID b) { return a.m_value == b.m_value; }
    friend bool operator!=(DownloadID a, DownloadID b) { return a.m_value != b.m_value; }
    friend bool operator<(DownloadID a, DownloadID b) { return a.m_value < b.m_value; }

private:
    std::uint64_t m_value = 0;
};

} // namespace zel::commons

template <>
struct std::hash<zel::commons::DownloadID> {
    std::size_t operator()(zel::commons::DownloadID id) const noexcept { return std::hash<std::uint64_t>()(id.value()); }
};
