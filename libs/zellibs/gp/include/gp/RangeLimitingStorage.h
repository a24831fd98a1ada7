#pragma once

#include "gp/Storage.h"

namespace ZEL::GP {

// A window [start, start + length) of an inner storage; length 0 means up to the inner end.
// Positions are 64-bit throughout, so windows beyond 2 GiB read the right bytes.
class RangeLimitingStorage : public IStorage {
public:
    RangeLimitingStorage() = default;
    ~RangeLimitingStorage() override;
    RangeLimitingStorage(const RangeLimitingStorage&) = delete;
    RangeLimitingStorage& operator=(const RangeLimitingStorage&) = delete;

    // Binds the window to a storage the caller has already positioned; takes its mode, state ok.
    // Fails (and releases the storage when owned) unless its position lies inside the window.
    bool open(std::uint64_t start, std::uint64_t length, IStorage* storage, bool owns);
    // Deletes the inner storage when owned, forgets it, mode and state 0.
    void release();

    std::uint64_t read(void* buffer, std::uint64_t n) override;
    std::uint64_t write(const void* buffer, std::uint64_t n) override;
    std::int64_t tell() override;
    using IStorage::seek;
    void seek(std::int64_t offset, std::int32_t origin) override;

    IStorage* inner() const { return m_inner; }
    std::uint64_t start() const { return m_start; }
    std::uint64_t length() const { return m_length; }

private:
    bool insideWindow(std::int64_t innerPosition) const;

    IStorage* m_inner = nullptr;
    bool m_ownsInner = false;
    std::uint64_t m_start = 0;
    std::uint64_t m_length = 0;
};

} // namespace ZEL::GP
