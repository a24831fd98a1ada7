#pragma once

#include <cstdint>
#include <string>

namespace zel::commons {

/// A product version of up to four numbers; the fourth (build) number only counts in comparisons
/// when both versions have one.
struct VersionNumber
{
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t micro = 0;
    std::uint32_t build = 0;
    bool hasBuild = false;

    /// Never fails: numbers that cannot be read are 0.
    static VersionNumber fromString(const std::string& text);
    static VersionNumber fromInteger(std::int32_t value);

    /// The first `count` numbers joined by ".".
    std::string toString(int count) const;
    bool isNull() const { return major == 0 && minor == 0 && micro == 0 && build == 0; }

    bool operator==(const VersionNumber& other) const;
    bool operator!=(const VersionNumber& other) const { return !(*this == other); }
    bool operator<(const VersionNumber& other) const;
    bool operator>(const VersionNumber& other) const { return other < *this; }
    bool operator<=(const VersionNumber& other) const { return !(other < *this); }
    bool operator>=(const VersionNumber& other) const { return !(*this < other); }
};

} // namespace zel::commons
