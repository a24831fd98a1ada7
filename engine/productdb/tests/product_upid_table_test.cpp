// The products-by-UPID table against a std::map fed the same puts and removals: removals in the
// middle of a run of neighbours, at the array's end and of ids never stored must leave every
// other id findable.
#include "productdb/products/ProductUpidTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

using zel::commons::UPID;
using ZEL::PX3::Product;
using ZEL::PX3::ProductUpidTable;

namespace {

// Made-up ids differ in their last bytes only; the engine's are random in every byte. Both kinds.
UPID makeUpid(std::uint32_t n)
{
    UPID::Bytes bytes{};
    bytes[0] = 0x42;
    for (int i = 0; i < 4; ++i)
        bytes[12 + i] = std::uint8_t(n >> (8 * (3 - i)));
    if (n % 2 == 1) {
        std::mt19937 random(n);
        for (std::uint8_t& byte : bytes)
            byte = std::uint8_t(random());
    }
    return UPID(bytes);
}

const UPID& upidOf(std::uint32_t n)
{
    static const std::vector<UPID> made = [] {
        std::vector<UPID> upids;
        for (std::uint32_t i = 0; i < 3000; ++i)
            upids.push_back(makeUpid(i));
        return upids;
    }();
    return made.at(n);
}

Product* productOf(std::uint32_t n) { return reinterpret_cast<Product*>(std::uintptr_t(0x1000 + 16 * n)); }

void expectSame(const ProductUpidTable& table, const std::map<std::uint32_t, Product*>& reference, std::uint32_t ids)
{
    ASSERT_EQ(table.size(), reference.size());
    for (std::uint32_t n = 0; n < ids; ++n) {
        const auto found = reference.find(n);
        ASSERT_EQ(table.find(upidOf(n)), found == reference.end() ? nullptr : found->second) << "id " << n;
    }
}

TEST(ProductUpidTable, AgreesWithAMapThroughPutsAndRemovals)
{
    const struct {
        const char* name;
        std::uint32_t ids; // drawn from 0 .. ids - 1
        int operations;
        int putsInTen; // the rest are removals
    } cases[] = {
        {"few ids, crowded runs in the first array", 40, 4000, 6},
        {"many ids, the table grows while removals go on", 3000, 20000, 7},
        {"mostly removals of ids often absent", 200, 6000, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProductUpidTable table;
        std::map<std::uint32_t, Product*> reference;
        std::mt19937 random(20261228);
        for (int i = 0; i < c.operations; ++i) {
            const std::uint32_t n = std::uint32_t(random() % c.ids);
            if (int(random() % 10) < c.putsInTen) {
                // A later put of a stored id replaces its product.
                Product* product = productOf(n + std::uint32_t(i % 3) * c.ids);
                table.put(upidOf(n), product);
                reference[n] = product;
            } else {
                table.remove(upidOf(n));
                reference.erase(n);
            }
            if (i % 97 == 0)
                expectSame(table, reference, c.ids);
        }
        expectSame(table, reference, c.ids);
        for (const auto& [n, product] : std::map<std::uint32_t, Product*>(reference)) {
            table.remove(upidOf(n));
            reference.erase(n);
            EXPECT_EQ(table.find(upidOf(n)), nullptr);
        }
        expectSame(table, reference, c.ids);
        table.put(upidOf(1), productOf(1));
        table.clear();
        EXPECT_EQ(table.find(upidOf(1)), nullptr);
        EXPECT_EQ(table.size(), 0u);
    }
}

TEST(ProductUpidTable, EmptyTableFindsNothing)
{
    ProductUpidTable table;
    EXPECT_EQ(table.find(UPID()), nullptr);
    EXPECT_EQ(table.find(upidOf(7)), nullptr);
    table.remove(upidOf(7));
    EXPECT_EQ(table.size(), 0u);
}

} // namespace
