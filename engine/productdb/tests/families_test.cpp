/*
 * Checks how free text becomes a family key, how keys and numbers lead to each other, which
 * additions the table refuses, and how texts and mode codes convert. Most cases lie in small
 * arrays whose text is printed on failure. The 33 built-in pairs are the baseline for the size
 * checks, so adding a built-in family changes several of them.
 */
#include "productdb/families/ModeCodes.h"
#include "productdb/families/ProductFamilyTable.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace ZEL::PX3;

namespace {

// googletest makes a new fixture object for each test, so pairs added in one test are gone in the
// next.
struct BuiltTable : ::testing::Test {
    BuiltTable() { buildProductFamilyTable(table); }
    ProductFamilyTable table;
};

// In "Foo Bar 12" the last word has two characters and goes, then the other blank goes and the
// rest is lower-cased: "foobar". In "A B" the same rule leaves just "a". In the byte escapes the
// next letter must not be a hex digit, or it would become part of the escape.
TEST(FamilyKey, Normalises)
{
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"Foo Bar 12", "foobar"}, // a short trailing word names an edition of the family
        {"Foo Bar 2", "foobar"},
        {"Foo Bar", "foobar"},
        {"Foo Bar X12", "foobarx12"}, // three characters after the blank stay
        {"3rd party", "3rdparty"},
        {"A B", "a"},
        {"AB", "ab"},
        {"a ", "a"},
        {"  ", ""},
        {"", ""},
        {"\xC3\x84RGER", "\xC3\xA4rger"},
        {"X\xFFY", "x\xFFy"}, // malformed UTF-8 is lower-cased in the ASCII range, never thrown
    };
    for (const auto& c : cases)
        EXPECT_EQ(normaliseFamilyKey(c.text), c.key) << c.text;
}

TEST_F(BuiltTable, HoldsTheBuiltInPairs)
{
    // Numbers 1 to 32 without 31 make 31 pairs; 500 and 1000 bring them to 33.
    EXPECT_EQ(table.size(), 33u);
    for (std::uint32_t number = 1; number <= 32; ++number)
        EXPECT_EQ(table.nameOf(number).empty(), number == 31) << number;
    EXPECT_FALSE(table.nameOf(1000).empty());
    EXPECT_EQ(table.nameOf(500), "3rdparty");
    EXPECT_EQ(table.nameOf(24), "driver");
    // 0 is the answer for an unknown key, so it must not have a name.
    EXPECT_EQ(table.nameOf(0), "");
    // Every built-in key is already in normal form and leads back to its number.
    for (std::uint32_t number : {1u, 11u, 23u, 25u, 30u, 32u, 1000u}) {
        const std::string key = table.nameOf(number);
        EXPECT_EQ(normaliseFamilyKey(key), key);
        EXPECT_EQ(table.numberOf(key), number);
    }
}

// The lookup normalises its text: "3rdParty 2" becomes "3rdparty" and gives 500. The match is on
// the whole key, so "drivers" finds nothing.
TEST_F(BuiltTable, LooksKeysUp)
{
    const struct {
        const char* text;
        std::uint32_t number;
    } cases[] = {
        {"driver", 24},
        {"DRIVER", 24},
        {"DrIvEr", 24},
        {"3rdparty", 500},
        {"3rd party", 500},
        {"3rdParty 2", 500},
        {"", 0},
        {"unknown", 0},
        {"drivers", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.numberOf(c.text), c.number) << c.text;
}

TEST_F(BuiltTable, AddsOnlyPairsWhoseKeyAndNumberAreFree)
{
    // Each addition fails for its own reason: the number 500 is taken, "Driver" normalises to a
    // key that is taken, and the empty text has no key.
    table.add(500, "newkey");
    table.add(777, "Driver");
    table.add(778, "");
    EXPECT_EQ(table.size(), 33u);
    // A refused pair must leave neither half behind, or key and number would no longer lead to
    // each other.
    EXPECT_EQ(table.numberOf("newkey"), 0u);
    EXPECT_EQ(table.nameOf(777), "");

    table.add(777, "New Family 2");
    EXPECT_EQ(table.numberOf("newfamily"), 777u);
    EXPECT_EQ(table.numberOf("New Family"), 777u);
    EXPECT_EQ(table.nameOf(777), "newfamily");
    // The key already belongs to 777, so the free number 779 does not get it as well.
    table.add(779, "NEWFAMILY");
    EXPECT_EQ(table.nameOf(779), "");
}

TEST_F(BuiltTable, RefusesTextsThatNormaliseToNoKey)
{
    // A text that is not empty can still reduce to nothing: "  ab" loses its short last word and
    // then its blanks.
    for (const char* blank : {" ", "  ", "   ", "  ab", " \xC3\x84", " a "}) {
        SCOPED_TRACE(blank);
        ASSERT_EQ(normaliseFamilyKey(blank), ""); // the premise of the case
        table.add(7100, blank);
        EXPECT_EQ(table.size(), 33u);
        EXPECT_EQ(table.nameOf(7100), "");
        // Were an empty key stored, all these texts and the empty one would find 7100.
        EXPECT_EQ(table.numberOf(blank), 0u);
        EXPECT_EQ(table.numberOf(""), 0u);
    }
    // The refusals have not used up the number.
    table.add(7100, "Seventy One");
    EXPECT_EQ(table.nameOf(7100), "seventyone");
}

// Only reads, because a pair added to the shared table would stay for every later test in the
// process.
TEST(FamilyTable, TheProcessTableIsBuiltOnce)
{
    ProductFamilyTable& table = productFamilyTable();
    EXPECT_EQ(&table, &productFamilyTable());
    EXPECT_EQ(table.numberOf("driver"), 24u);
    EXPECT_EQ(table.nameOf(500), "3rdparty");
}

TEST(FamilyTable, AddsAndLooksUpFromManyThreads)
{
    ProductFamilyTable table;
    buildProductFamilyTable(table);
    constexpr int threads = 8;
    constexpr int perThread = 2000;
    // The "x" keeps thread 1 with 12 apart from thread 11 with 2. The keys are lower-case without
    // blanks, so normalising leaves them as they are.
    auto key = [](int thread, int i) { return "family" + std::to_string(thread) + "x" + std::to_string(i); };
    // Gives each thread its own range, 10000 to 11999 for the first and 24000 to 25999 for the
    // last, clear of the built-in numbers.
    auto number = [](int thread, int i) { return static_cast<std::uint32_t>(10000 + thread * perThread + i); };

    std::vector<std::thread> workers;
    // Each worker writes only its own element, so counting needs no lock; the counts are read
    // after the join.
    std::vector<int> misses(threads, 0);
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                table.add(number(t, i), key(t, i));
                // Own pairs are there at once; the built-in ones stay readable meanwhile.
                if (table.numberOf(key(t, i)) != number(t, i) || table.nameOf(24) != "driver")
                    ++misses[t];
                // The neighbour's pair may not be there yet, so an empty name is fine, but a name
                // that is seen must be the right one. The last thread looks at the first.
                const int other = (t + 1) % threads;
                const std::string seen = table.nameOf(number(other, i));
                if (!seen.empty() && seen != key(other, i))
                    ++misses[t];
            }
        });
    for (auto& worker : workers)
        worker.join();

    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(misses[t], 0) << t;
        for (int i = 0; i < perThread; ++i) {
            ASSERT_EQ(table.numberOf(key(t, i)), number(t, i));
            ASSERT_EQ(table.nameOf(number(t, i)), key(t, i));
        }
    }
    // 33 and 8 times 2000 make 16033: no addition was lost or stored twice.
    EXPECT_EQ(table.size(), 33u + threads * perThread);
}

// Every text goes through both converters, so a host word must give 0 as a scan mode and the other
// way round. Case is ignored but blanks are not trimmed, hence 0 for " host".
TEST(ModeCodes, ConvertBothWays)
{
    const struct {
        const char* text;
        std::uint32_t host;
        std::uint32_t scan;
    } cases[] = {
        {"host", 1, 0},
        {"Engine", 2, 0},
        {"Both", 3, 0},
        {"BOTH", 3, 0},
        {"hosts", 0, 0},
        {" host", 0, 0},
        {"user", 0, 1},
        {"SYSTEM", 0, 2},
        {"users", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hostModeFromName(c.text), c.host) << c.text;
        EXPECT_EQ(scanModeFromName(c.text), c.scan) << c.text;
    }
    EXPECT_EQ(hostModeName(1), "host");
    EXPECT_EQ(hostModeName(2), "engine");
    EXPECT_EQ(hostModeName(3), "both");
    // Codes outside 1 to 3 have no name.
    EXPECT_EQ(hostModeName(0), "");
    EXPECT_EQ(hostModeName(4), "");
}

} // namespace
