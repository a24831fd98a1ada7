/*
 * Covers the small value types: version parsing and ordering, UUID text, randomness and byte
 * order, the word lookups, and download ids built on UUIDs. Expected values are mostly written as
 * text, so parsing and printing are checked together. The ordering tests compare operator< with
 * the order of the printed ids, which must agree because the digits are written high half first in
 * byte order.
 */
#include "commons/DownloadID.h"
#include "commons/UPID.h"
#include "commons/UpdateCategory.h"
#include "commons/VersionNumber.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <unordered_set>

using zel::commons::DownloadID;
using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

std::string describe(const VersionNumber& v)
{
    return v.toString(4) + (v.hasBuild ? "+" : "");
}

} // namespace

TEST(VersionNumber, ReadsTheGrammar)
{
    // The rows cover the separators, the build tag, and the places where reading stops. A tag
    // needs a capital C or R but no closing bracket. A doubled separator or a number above
    // 4294967295 ends the list, keeping what was read before it: "1.4294967296" leaves just the 1.
    const std::pair<std::string, std::string> cases[] = {
        {"1.2.3", "1.2.3.0"},
        {"1.2.3.4", "1.2.3.4+"},
        {"1_2-3/4", "1.2.3.4+"},
        {"1/2/3/4", "1.2.3.4+"},
        {"1 2 3 4", "1.2.3.4+"},
        {"1.2.3 (R45)", "1.2.3.45+"},
        {"1.2.3(C45)", "1.2.3.45+"},
        {"1.2.3 (R45", "1.2.3.45+"},
        {"1.2.3 (r45)", "1.2.3.0"},
        {"1.2 (R45)", "1.2.45.0"},
        {"1.2.3.4.5", "1.2.3.4+"},
        {"1.2.3-beta", "1.2.3.0"},
        {"1..2", "1.0.0.0"},
        {" \t1.2", "1.2.0.0"},
        {"v1.2", "0.0.0.0"},
        {"", "0.0.0.0"},
        {"4294967296.1", "0.0.0.0"},
        {"007.08", "7.8.0.0"},
        {"4294967295.1", "4294967295.1.0.0"},
        {"1.4294967296", "1.0.0.0"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(describe(VersionNumber::fromString(text)), expected) << '"' << text << '"';
}

TEST(VersionNumber, ComparesWithTheOptionalFourthNumber)
{
    const auto v = [](const char* text) { return VersionNumber::fromString(text); };
    // A build on one side only does not count, so these are equal, and both <= and >= hold because
    // each is the negation of a "less" that is false.
    EXPECT_TRUE(v("1.2.3") == v("1.2.3.9"));
    EXPECT_FALSE(v("1.2.3") < v("1.2.3.9"));
    EXPECT_TRUE(v("1.2.3") <= v("1.2.3.9"));
    EXPECT_TRUE(v("1.2.3") >= v("1.2.3.9"));
    EXPECT_TRUE(v("1.2.3.1") < v("1.2.3.9"));
    EXPECT_TRUE(v("1.2.3.1") != v("1.2.3.9"));
    EXPECT_TRUE(v("1.2.4") > v("1.2.3.9"));
    EXPECT_TRUE(v("1.2.3.4") == v("1.2.3.4"));
    // Numbers are compared by value; as text, "1.10" would come before "1.9".
    EXPECT_TRUE(v("1.10") > v("1.9"));
    EXPECT_TRUE(v("4000000000.0") > v("1.0")); // unsigned, never negative
}

TEST(VersionNumber, PrintsAndConverts)
{
    EXPECT_EQ(VersionNumber::fromString("1.2.3").toString(4), "1.2.3.0");
    EXPECT_EQ(VersionNumber::fromString("1.2.3.4").toString(3), "1.2.3");
    // A count below 1 still prints the major number.
    EXPECT_EQ(VersionNumber::fromString("1.2.3.4").toString(0), "1");
    EXPECT_EQ(VersionNumber::fromInteger(10300004).toString(3), "1.3.4");
    // 1100016 is below 10000000, so major is 0; 1100016 / 100000 gives minor 11 and the remainder
    // 16 is micro.
    EXPECT_EQ(VersionNumber::fromInteger(1100016).toString(3), "0.11.16");
    EXPECT_TRUE(VersionNumber::fromInteger(0).isNull());
}

TEST(UPID, ReadsAnyFormOfThirtyTwoDigits)
{
    const std::string canonical = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
    for (const std::string& text : {canonical, std::string("{6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B}"),
             std::string("6f1c2a3b4d5e4f608a7b9c0d1e2f3a4b"), std::string(" 6f1c2a3b 4d5e 4f60 8a7b 9c0d1e2f3a4b ")})
        EXPECT_EQ(UPID::fromString(text).toString(), canonical) << text;
    EXPECT_EQ(UPID::fromString(canonical).bytes()[0], 0x6F);
    EXPECT_EQ(UPID().toString(), "00000000-0000-0000-0000-000000000000");
}

TEST(UPID, RejectsWrongDigitCounts)
{
    // These have 31, 33, 33 and 0 digits; the "d" in "urn:uuid:" adds one to the 32 of the id.
    for (const char* text : {"6f1c2a3b4d5e4f608a7b9c0d1e2f3a4", "6f1c2a3b4d5e4f608a7b9c0d1e2f3a4b0",
             "urn:uuid:6f1c2a3b4d5e4f608a7b9c0d1e2f3a4b", ""}) {
        // The exception is caught by hand, not with EXPECT_THROW, so that its message can be
        // checked as well; a call that does not throw is reported by ADD_FAILURE.
        try {
            UPID::fromString(text);
            ADD_FAILURE() << text;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "input string cannot be interpreted as UUID (must contain exactly 32 hex digits)");
        }
    }
    EXPECT_THROW(UPID::fromCString(nullptr), std::invalid_argument);
}

TEST(UPID, RandomIdsAreVersionFourAndOrderLikeTheirText)
{
    std::set<UPID> ordered;
    std::unordered_set<UPID> hashed;
    std::set<std::string> texts;
    for (int i = 0; i < 100; ++i) {
        const UPID id = UPID::random();
        const std::string text = id.toString();
        // With the dashes counted, character 14 is the high digit of byte 6, the version, and
        // character 19 the high digit of byte 8, whose top bits 10 allow just 8, 9, a or b.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        ordered.insert(id);
        hashed.insert(id);
        texts.insert(text);
    }
    // Stops the test if ids were lost, before the two sets are walked in step; with fewer texts
    // than ids the text iterator would run past its end.
    ASSERT_EQ(ordered.size(), 100u);
    EXPECT_EQ(hashed.size(), 100u);
    auto text = texts.begin();
    // Both sets iterate in ascending order, so equal texts at each step show that id order and
    // text order are the same.
    for (const UPID& id : ordered)
        EXPECT_EQ(id.toString(), *text++);
    EXPECT_EQ(ordered.begin()->toAsciiString(), texts.begin()->c_str());
}

TEST(UPID, OrderIsByteWiseAtEveryPosition)
{
    // Ids that differ in one byte only, in each half and at the halves' edges, with bytes that
    // have the high bit set: the order is the order of the byte values, as the text orders them.
    for (std::size_t position : {0u, 1u, 7u, 8u, 9u, 15u}) {
        // The pair 0x7F and 0x80 would come out reversed if bytes were compared as signed values.
        for (const auto& [low, high] : {std::pair<std::uint8_t, std::uint8_t>{0x00, 0x01}, {0x7F, 0x80}, {0x01, 0xFF}}) {
            UPID::Bytes lowBytes{}, highBytes{};
            lowBytes.fill(0x80);
            highBytes.fill(0x80);
            lowBytes[position] = low;
            highBytes[position] = high;
            // A lower byte further on never outweighs a higher byte before it.
            if (position < 15)
                lowBytes[15] = 0xFF;
            // The smaller id ends in 0xFF, so comparing a word with its last byte as the most
            // significant would give the wrong order at positions 8 and 9. Position 15 is left out
            // of that, as the 0xFF would overwrite the byte under test.
            const UPID a(lowBytes), b(highBytes);
            EXPECT_TRUE(a < b) << position << ' ' << int(low) << ' ' << int(high);
            EXPECT_FALSE(b < a) << position;
            // An id must not be less than itself; std::set and std::map rely on this to recognise
            // equal keys.
            EXPECT_FALSE(a < a);
            EXPECT_EQ(a < b, a.toString() < b.toString()) << position;
        }
    }
}

TEST(Lookups, CategoriesAndLanguages)
{
    using zel::commons::languageFromText;
    using zel::commons::updateCategoryFromText;
    // Case is ignored but blanks are not, so " critical" is unknown and gives 0.
    const std::pair<const char*, int> categories[] = {
        {"Critical", 1}, {"CRITICAL", 1}, {"critical", 1}, {" critical", 0}, {"important", 2},
        {"Maintenance", 3}, {"optional", 4}, {"", 0}, {"urgent", 0}};
    for (const auto& [text, number] : categories)
        EXPECT_EQ(updateCategoryFromText(text), number) << text;
    // "ja" gives 0 because the table knows this language as "jp" and "jpn".
    const std::pair<const char*, int> languages[] = {
        {"all", 1}, {"EN", 2}, {"eng", 2}, {"de", 3}, {"SPA", 4}, {"fr", 5}, {"JPN", 6}, {"ja", 0}, {"", 0}};
    for (const auto& [text, number] : languages)
        EXPECT_EQ(languageFromText(text), number) << text;
}

TEST(DownloadID, NewIdsAreDistinctValidAndHashable)
{
    const DownloadID a = DownloadID::next();
    const DownloadID b = DownloadID::next();
    EXPECT_TRUE(a.isValid());
    EXPECT_FALSE(DownloadID().isValid());
    EXPECT_NE(a, b);
    // Two different ids must be ordered one way or the other, or an ordered container would treat
    // them as the same key.
    EXPECT_TRUE(a < b || b < a);
    // The repeated `a` must fall on the entry already there, which needs equal ids to have equal
    // hashes.
    std::unordered_set<DownloadID> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
}

TEST(DownloadID, TextFormReadsBackAndOrdersByteWise)
{
    const DownloadID id = DownloadID::next();
    EXPECT_EQ(DownloadID::fromString(id.toString()), id);
    EXPECT_EQ(DownloadID::fromString("A1B2C3D4E5F64A7B8C9D0E1F2A3B4C5D").toString(), "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d");
    // 42 is 0x2a and fits in the last byte, so the other fifteen stay zero.
    EXPECT_EQ(DownloadID(42).toString(), "00000000-0000-0000-0000-00000000002a");
    // 255 ends in the bytes 00 FF and 256 in 01 00. Byte-wise order matches number order because
    // the most significant byte is stored first; the other way round, FF 00 would come after 00
    // 01.
    EXPECT_LT(DownloadID(255), DownloadID(256));
    // Text is read as hexadecimal digits of an id, not as a number, so two digits are too few.
    EXPECT_THROW(DownloadID::fromString("42"), std::invalid_argument);
}
