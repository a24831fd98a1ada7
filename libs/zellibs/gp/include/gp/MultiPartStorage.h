#pragma once

#include "gp/Storage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ZEL::GP {

// One logical storage over numbered parts: positions run over all parts in order, reads and writes
// cross from one part into the next, and a writable set grows a new part when a part reaches the
// maximum part size. How a part is named, opened and measured comes from the concrete form.
template <class PartStorage>
class MultiPartStorage : public IStorage {
public:
    static constexpr std::uint64_t kUnlimited = 0x7FFFFFFFFFFFFFFFull;

    MultiPartStorage() = default;
    ~MultiPartStorage() override;
    MultiPartStorage(const MultiPartStorage&) = delete;
    MultiPartStorage& operator=(const MultiPartStorage&) = delete;

    bool isOpen() const override { return !m_parts.empty(); }
    std::uint64_t read(void* buffer, std::uint64_t n) override;
    std::uint64_t write(const void* buffer, std::uint64_t n) override;
    std::int64_t tell() override;
    using IStorage::seek;
    void seek(std::int64_t offset, std::int32_t origin) override;

    virtual bool openPart(std::int32_t i) = 0;
    virtual void closePart(std::int32_t i);
    virtual void close();
    virtual void flush() {}
    virtual std::uint64_t totalSize();
    virtual std::uint64_t maxPartSize() const { return m_maxPartSize; }
    virtual void setMaxPartSize(std::uint64_t n) { m_maxPartSize = n; }
    virtual bool locate(std::int64_t position, std::int32_t& part, std::int64_t& partStart) = 0;
    virtual std::uint64_t partCapacity(std::int32_t i);
    virtual std::uint64_t partSize(std::int32_t i);
    virtual std::uint64_t partOffset(std::int32_t n);

    // Makes part i current and rewinds it.
    bool selectPart(std::int32_t i);

    std::int32_t partCount() const { return std::int32_t(m_parts.size()); }
    std::int32_t currentPart() const { return m_current; }

protected:
    PartStorage* slot(std::int32_t i) const
    {
        return i >= 0 && i < partCount() ? m_parts[std::size_t(i)].get() : nullptr;
    }
    void setPartCount(std::int32_t n) { m_parts.resize(std::size_t(n)); }
    // Stores an opened part (growing the slots) and makes it current.
    void storePart(std::int32_t i, std::unique_ptr<PartStorage> part);
    void loseCurrentPart()
    {
        m_current = -1;
        m_state = StateError;
    }

    std::vector<std::unique_ptr<PartStorage>> m_parts;
    std::uint64_t m_maxPartSize = kUnlimited;
    std::int32_t m_current = -1;
    std::int64_t m_currentStart = 0;
    bool m_dirty = false;
};

class FileStorage;
extern template class MultiPartStorage<FileStorage>;

} // namespace ZEL::GP
