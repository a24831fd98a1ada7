/*
 * Checks the conversions between product numbers and their short texts, and between type or format
 * numbers and their names. Number to text and text to number are not exact inverses, so the tests
 * pin down each direction by itself and then state where a round trip holds. Unknown input gives 0
 * or an empty string in these conversions.
 */
#include "engine/ProductNames.h"
#include "engine/SNPID.h"

#include <gtest/gtest.h>

using namespace ZEL::PA;
using namespace ZEL::PX3;

// From 4096 on, the text is the number less 4080 in upper-case base 36: 4096 gives 16, "00G", and
// 4116 gives 36, "010". Three characters end at 46655, "ZZZ", which is 50735.
TEST(SnpidText, WritesHexBelow4096AndBase36Above)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "000"},
        {10, "00a"},
        {4095, "fff"},
        {4096, "00G"},
        {4115, "00Z"},
        {4116, "010"},
        {4098, "00I"},
        {50735, "ZZZ"},
        {50736, "1000"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(snpidText(number), text) << number;
}

// A text with a letter beyond F is read as base 36 plus 4080, so "00G" is 16 + 4080 = 4096.
TEST(SnpidFromText, ReadsTheFirstThreeCharacters)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"fff", 4095},
        {"FFF", 4095},
        {"Fff", 4095},
        {"fffx", 4095},
        {"00G", 4096},
        {"00g", 4096},
        {"00Z", 4115},
        {"ZZZ", 50735},
        {"", 0},
        // hexadecimal digits only are always hexadecimal: the text written for 4116 reads as 16
        {"010", 16},
        // I and O (either case), blanks and punctuation are no product number
        {"00I", 0},
        {"0o1", 0},
        {"i00", 0},
        {"0 1", 0},
        {"0-1", 0},
        {"a.bcd", 0},
        {"G\xC3\xA9", 0},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(snpidFromText(text), number) << '"' << text << '"';
}

TEST(Snpid, ClampsNumbersThatNeedFourCharacters)
{
    EXPECT_EQ(std::uint32_t(SNPID(50735)), 50735u);
    // A number past the last three-character text becomes 0 and not the nearest valid number.
    EXPECT_EQ(std::uint32_t(SNPID(50736)), 0u);
    EXPECT_EQ(std::uint32_t(SNPID()), 0u);
    // every number that fits reads back from its own text unless the text is all hex digits or
    // holds I or O
    for (std::uint32_t n = 0; n < SNPID::limit; n += 7) {
        const std::string text = snpidText(n);
        // Only base 36 texts can be ambiguous: 4116 is written "010" and reads as 16, while 4098
        // is written "00I" and reads as 0.
        const bool ambiguous = n > 4095
            && (text.find_first_not_of("0123456789ABCDEF") == std::string::npos
                || text.find_first_of("IO") != std::string::npos);
        if (!ambiguous) {
            ASSERT_EQ(snpidFromText(text), n) << text;
        }
    }
}

TEST(ProductTypeNames, BothDirections)
{
    const std::pair<std::int32_t, const char*> names[] = {
        {1, "app"},
        {2, "utility"},
        {4, "content"},
        {8, "plugin"},
        {16, "driver"},
        {32, "bundle"},
        {3, ""},
        {0, ""},
    };
    // Only single types have a name; 3, which combines 1 and 2, gives an empty one.
    for (const auto& [type, name] : names)
        EXPECT_EQ(productTypeName(type), name) << type;

    // Reading ignores letter case and wants the whole word. "3rdparty" is a second name for 4 that
    // is never written.
    const std::pair<const char*, std::int32_t> numbers[] = {
        {"3rdparty", 4},
        {"content", 4},
        {"Plugin", 8},
        {"PLUGIN", 8},
        {"app", 1},
        {"", 0},
        {"application", 0},
    };
    for (const auto& [name, type] : numbers)
        EXPECT_EQ(productTypeFromName(name), type) << name;
}

TEST(PluginFormatNames, BothDirectionsCaseSensitive)
{
    const std::pair<const char*, std::int32_t> numbers[] = {
        {"All", 255},
        {"Standalone", 1},
        {"VST", 2},
        {"VST64", 4},
        {"RTAS", 8},
        {"AU", 16},
        {"AAX", 32},
        {"AAX64", 64},
        {"DXi", 128},
        {"vst", 0},
        {"all", 0},
        {"", 0},
    };
    for (const auto& [name, format] : numbers) {
        EXPECT_EQ(pluginFormatFromName(name), format) << name;
        // The unknown names all give 0, which has no name to lead back to.
        if (format != 0) {
            EXPECT_EQ(pluginFormatName(format), name);
        }
    }
    // 6 combines VST and VST64 and has no name, although 255, the sum of all eight formats, is
    // "All".
    EXPECT_EQ(pluginFormatName(6), "");
    EXPECT_EQ(pluginFormatName(0), "");
}
