#pragma once

#include <cstdint>
#include <cstring>

namespace zel::cloud::client {

// Hashing and comparing the 16-byte product and download identifiers as two words: the lists
// compare identifiers thousands of times per rebuild, and the byte-wise forms are calls.
template <class Id>
inline void idWords(const Id& id, std::uint64_t& low, std::uint64_t& high) noexcept
{
    static_assert(sizeof id.bytes() == 16, "16-byte identifiers");
    std::memcpy(&low, id.bytes().data(), sizeof low);
    std::memcpy(&high, id.bytes().data() + 8, sizeof high);
}

template <class Id>
inline bool sameId(const Id& a, const Id& b) noexcept
{
    std::uint64_t al, ah, bl, bh;
    idWords(a, al, ah);
    idWords(b, bl, bh);
    return ((al ^ bl) | (ah ^ bh)) == 0;
}

// Both halves, so identifiers that differ in either spread.
struct IdHash {
    template <class Id>
    std::size_t operator()(const Id& id) const noexcept
    {
        std::uint64_t low, high;
        idWords(id, low, high);
        return std::size_t(low ^ (high * 0x9E3779B97F4A7C15ull));
    }
};

struct IdEqual {
    template <class Id>
    bool operator()(const Id& a, const Id& b) const noexcept
    {
        return sameId(a, b);
    }
};

} // namespace zel::cloud::client
