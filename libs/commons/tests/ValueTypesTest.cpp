/*
 * Checks that UUID text in several forms leads to one canonical form, and that version texts are
 * split and compared as intended. Both parts go through fromString() and judge the result mostly
 * by its printed text.
 */
#include "commons/UPID.h"
#include "commons/VersionNumber.h"

#include <gtest/gtest.h>

#include <stdexcept>

using zel::commons::UPID;
using zel::commons::VersionNumber;

TEST(UPID, ReadsEveryTextFormAndWritesLowerCase)
{
    const char* forms[] = {
        "0123456789abcdef0123456789abcdef",
        "{01234567-89AB-CDEF-0123-456789ABCDEF}",
        "01234567-89ab-cdef-0123-456789abcdef",
    };
    for (const char* form : forms)
        EXPECT_EQ(UPID::fromString(form).toString(), "01234567-89ab-cdef-0123-456789abcdef") << form;
}

TEST(UPID, RejectsWrongDigitCounts)
{
    // The digit counts are 0, 31, 33 and 33. In the last text the "d" of "uuid" is itself a
    // hexadecimal digit and is counted with the 32 that follow.
    const char* bad[] = {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                         "urn:uuid:0123456789abcdef0123456789abcdef"};
    for (const char* text : bad)
        EXPECT_THROW(UPID::fromString(text), std::invalid_argument) << text;
}

TEST(VersionNumber, ParsesAndCompares)
{
    struct Case { const char* text; const char* three; bool hasBuild; std::uint32_t build; };
    // Each row gives the text, its first three numbers, whether a fourth was found and its value.
    // In "1.2 (R45)" the tag supplies the third number, so there is no build.
    const Case cases[] = {
        {"1.2.3", "1.2.3", false, 0},   {"1.2.3.4", "1.2.3", true, 4}, {"1_2-3/4", "1.2.3", true, 4},
        {"1.2.3 (R45)", "1.2.3", true, 45}, {"1.2 (R45)", "1.2.45", false, 0}, {"1..2", "1.0.0", false, 0},
        {"v1.2", "0.0.0", false, 0},    {"4294967296.1", "0.0.0", false, 0}, {"007.08", "7.8.0", false, 0},
    };
    for (const Case& c : cases) {
        VersionNumber v = VersionNumber::fromString(c.text);
        EXPECT_EQ(v.toString(3), c.three) << c.text;
        EXPECT_EQ(v.hasBuild, c.hasBuild) << c.text;
        EXPECT_EQ(v.build, c.build) << c.text;
    }
    // A build on one side only is ignored, so these two are equal and neither is less; with a
    // build on both sides, 1 comes before 9.
    EXPECT_TRUE(VersionNumber::fromString("1.2.3") == VersionNumber::fromString("1.2.3.9"));
    EXPECT_FALSE(VersionNumber::fromString("1.2.3") < VersionNumber::fromString("1.2.3.9"));
    EXPECT_TRUE(VersionNumber::fromString("1.2.3.1") < VersionNumber::fromString("1.2.3.9"));
    EXPECT_TRUE(VersionNumber::fromString("1.2.4") > VersionNumber::fromString("1.2.3.9"));
}
