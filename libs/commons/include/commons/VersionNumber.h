#pragma once

#include <cstdint>
#include <string>

namespace zel::commons {

// A product, update, file or client version: four numbers and whether a fourth was given.
// When only one of two versions has a fourth number, the fourth takes no part in comparisons.
struct VersionNumber {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t micro = 0;
    std::uint32_t build = 0;
    bool hasBuild = false;

    // Never fails: text that holds no number gives the null version.
    static VersionNumber fromString(const std::string& text);
    // major * 10,000,000 + minor * 100,000 + micro.
    static VersionNumber fromInteger(std::int32_t value);

    // The first `count` numbers joined by "." (1 or less: major alone; 4 or more: all four).
    std::string toString(int count) const;
    bool isNull() const;

    friend bool operator==(const VersionNumber& a, const VersionNumber& b);
    friend bool operator!=(const VersionNumber& a, const VersionNumber& b) { return !(a == b); }
    friend bool operator<(const VersionNumber& a, const VersionNumber& b);
    friend bool operator>(const VersionNumber& a, const VersionNumber& b) { return b < a; }
    friend bool operator<=(const VersionNumber& a, const VersionNumber& b) { return !(b < a); }
    friend bool operator>=(const VersionNumber& a, const VersionNumber& b) { return !(a < b); }
};

} // namespace zel::commons
