/*
 * Checks the conversion between Windows-1252 and UTF-8 in both directions, and that randomBytes
 * fills buffers with changing content.
 */
#include "oslayer/CodePage.h"
#include "oslayer/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

using namespace zel::os;

TEST(CodePage, Windows1252ToUtf8AndBack)
{
    struct Case {
        std::string ansi;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"\xE4\xF6\xFC\xDF", "äöüß"},
        {"\x80 \x99", "€ ™"},
        {"\x81", "\xC2\x81"}, // undefined in 1252: the C1 control
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ansiToUtf8(c.ansi), c.utf8);
        EXPECT_EQ(utf8ToAnsi(c.utf8), c.ansi);
    }
    // One "?" stands for each character, not each byte: the two characters here take six bytes in
    // UTF-8.
    EXPECT_EQ(utf8ToAnsi("日本"), "??");
    // The literal is split because "\xFFb" would be read as one longer hex escape.
    EXPECT_EQ(utf8ToAnsi("a\xFF"
                         "b"),
        "a?b");
}

TEST(Random, FillsBuffersWithDifferentBytes)
{
    std::set<std::array<unsigned char, 16>> seen;
    for (int i = 0; i < 64; ++i) {
        std::array<unsigned char, 16> bytes{};
        ASSERT_EQ(randomBytes(bytes.data(), bytes.size()), 0);
        seen.insert(bytes);
    }
    // A chance repeat among 64 draws of 16 bytes is practically impossible, while buffers left at
    // zero would collapse into one entry.
    EXPECT_EQ(seen.size(), 64u);
}
