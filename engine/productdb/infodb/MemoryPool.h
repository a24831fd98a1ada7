#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

namespace ZEL::PX3 {

class MemoryPoolBase {
public:
    virtual ~MemoryPoolBase() = default;
};

// Record storage in blocks: loading hundreds of records takes few large allocations, and a
// released slot is used again. One thread at a time, like the database that owns it.
template <typename T>
class MemoryPool : public MemoryPoolBase {
public:
    static constexpr std::size_t blockSize = 300;
    static constexpr std::size_t growThreshold = 10;

    MemoryPool()
        : m_grow([this] { grow(); }) { grow(); }
    ~MemoryPool() override
    {
        for (T* record : m_inUse)
            record->~T();
    }
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // An empty record, or none when the free list is empty (after a failed growth).
    T* allocate()
    {
        if (m_free.empty())
            return nullptr;
        void* slot = m_free.back();
        m_free.pop_back();
        T* record = new (slot) T();
        m_inUse.insert(record);
        if (m_free.size() < growThreshold)
            m_grow();
        return record;
    }

    // Destroys the record and keeps its slot; a record that is not from this pool is left alone.
    void release(T* record)
    {
        if (!record)
            return;
        if (m_inUse.erase(record) == 0)
            return;
        record->~T();
        m_free.push_back(record);
    }

    std::size_t inUse() const { return m_inUse.size(); }
    std::size_t freeSlots() const { return m_free.size(); }
    std::size_t blocks() const { return m_blocks.size(); }

    virtual void grow()
    {
        std::unique_ptr<Slot[]> block(new (std::nothrow) Slot[blockSize]);
        if (!block)
            return;
        std::vector<void*> slots;
        slots.reserve(blockSize + m_free.size());
        for (std::size_t i = blockSize; i-- > 0;)
            slots.push_back(&block[i]);
        slots.insert(slots.end(), m_free.begin(), m_free.end());
        m_free.swap(slots);
        m_blocks.push_back(std::move(block));
    }

private:
    struct Slot {
        alignas(T) unsigned char bytes[sizeof(T)];
    };

    std::vector<std::unique_ptr<Slot[]>> m_blocks;
    std::vector<void*> m_free;
    std::unordered_set<T*> m_inUse;
    std::function<void()> m_grow;
};

} // namespace ZEL::PX3
