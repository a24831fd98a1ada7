#pragma once

#include <commons/UPID.h>

#include <cstddef>
#include <vector>

namespace ZEL::PX3 {

class Product;

// Update and product ids are random: two of their words mixed are hash enough, at a fraction of
// the cost of hashing every byte.
struct UpidWordsHash {
    std::size_t operator()(const zel::commons::UPID& upid) const noexcept;
};

// The stored products by UPID in one open-addressing array: a look-up reads a slot or a few
// neighbours, where the store's UPID index walks a dozen nodes, each behind its product and the
// product's record. The store keeps it current at each add, removal and in-place overwrite.
class ProductUpidTable {
public:
    // Null when no product is stored under that UPID.
    Product* find(const zel::commons::UPID& upid) const;
    // Stores the product under that UPID, in place of any product stored under it before.
    void put(const zel::commons::UPID& upid, Product* product);
    void remove(const zel::commons::UPID& upid);
    void clear();
    std::size_t size() const { return m_count; }

private:
    struct Slot {
        zel::commons::UPID upid;
        Product* product = nullptr; // null: a free slot
    };

    std::size_t home(const zel::commons::UPID& upid) const { return UpidWordsHash()(upid) & (m_slots.size() - 1); }
    void grow();

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

} // namespace ZEL::PX3
