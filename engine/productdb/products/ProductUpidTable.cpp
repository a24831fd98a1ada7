#include "productdb/products/ProductUpidTable.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace ZEL::PX3 {

using zel::commons::UPID;

std::size_t UpidWordsHash::operator()(const UPID& upid) const noexcept
{
    std::uint64_t low = 0, high = 0;
    std::memcpy(&low, upid.bytes().data(), 8);
    std::memcpy(&high, upid.bytes().data() + 8, 8);
    // Folded down and mixed again: ids that differ only in their last bytes (as made-up ids do)
    // still spread over the low bits that pick a slot.
    std::uint64_t mixed = low ^ (high * 0x9e3779b97f4a7c15ULL);
    mixed ^= mixed >> 32;
    mixed *= 0xff51afd7ed558ccdULL;
    return std::size_t(mixed ^ (mixed >> 29));
}

Product* ProductUpidTable::find(const UPID& upid) const
{
    if (m_count == 0)
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = home(upid);; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (!slot.product)
            return nullptr;
        if (slot.upid == upid)
            return slot.product;
    }
}

void ProductUpidTable::put(const UPID& upid, Product* product)
{
    if (!product) {
        remove(upid);
        return;
    }
    // At most half full: a miss ends at a free slot soon.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = home(upid);
    while (m_slots[at].product && !(m_slots[at].upid == upid))
        at = (at + 1) & mask;
    if (!m_slots[at].product)
        ++m_count;
    m_slots[at] = Slot{upid, product};
}

void ProductUpidTable::remove(const UPID& upid)
{
    if (m_count == 0)
        return;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = home(upid);
    while (!(m_slots[at].upid == upid)) {
        if (!m_slots[at].product)
            return;
        at = (at + 1) & mask;
    }
    if (!m_slots[at].product)
        return;
    // The later slots of the run move back where their probe passes the hole, so that no search
    // stops early at it.
    std::size_t hole = at;
    for (std::size_t next = (hole + 1) & mask; m_slots[next].product; next = (next + 1) & mask) {
        const std::size_t wanted = home(m_slots[next].upid);
        const bool passesHole = hole <= next ? (wanted <= hole || wanted > next) : (wanted <= hole && wanted > next);
        if (passesHole) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole] = Slot();
    --m_count;
}

void ProductUpidTable::clear()
{
    m_slots.clear();
    m_count = 0;
}

void ProductUpidTable::grow()
{
    const std::size_t size = m_slots.empty() ? 64 : m_slots.size() * 2;
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size));
    m_count = 0;
    for (const Slot& slot : old)
        if (slot.product)
            put(slot.upid, slot.product);
}

} // namespace ZEL::PX3
