/*
 * Tests the text helpers by tables of inputs and expected results: Base64, hex, case conversion,
 * comparison, trimming, replacing and code page text. Many helpers edit their argument in place,
 * so the loops work on a copy of the input. Positions count bytes of UTF-8, while case conversion
 * and comparison go by code point.
 */
#include "gp/Text.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ZEL::GP;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Catches std::logic_error only; an exception of another kind would fail the test, and a
// successful decode gives "no error".
std::string decodeError(const std::string& text)
{
    try {
        base64Decode(text);
    } catch (const std::logic_error& error) {
        return error.what();
    }
    return "no error";
}

} // namespace

TEST(Base64, EncodesAndDecodesRfcVectors)
{
    // The last case needs the length 3, as its text begins with a NUL. Its bytes 00 FF FE also
    // bring in both special characters, "/" and "+".
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xFF\xFE", 3), "AP/+"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(bytesOf(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), bytesOf(plain)) << encoded;
    }
}

TEST(Base64, BadInputGivesTheThreeMessages)
{
    // The order of the checks shows here: "Zm 9v" has 5 characters and is reported for its length
    // before its space, while "Zm 9" has 4 and gets as far as the alphabet check.
    const std::pair<std::string, std::string> cases[] = {
        {"Zm9vY", "error: missing padding in base64 input string"},
        {"Zm9vY===", "error: incorrect padding in base64 input string"},
        {"Zm 9v", "error: missing padding in base64 input string"},
        {"Zm 9", "error: non-alphabet characters found in base64 input string"},
        {"Z=g=", "error: non-alphabet characters found in base64 input string"},
        {"====", "error: incorrect padding in base64 input string"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(decodeError(text), message) << text;
}

TEST(Hex, UpperCaseValuesAndLowerCaseBytes)
{
    // The digit count is a minimum: 255 is padded to 00FF for 4, but 0xDEADBEEF keeps its eight
    // digits for 2. The leading x shows that toHex appends.
    const struct {
        std::uint32_t value;
        int minDigits;
        const char* expected;
    } cases[] = {{255, 4, "x00FF"}, {255, 1, "xFF"}, {0, 0, "x0"}, {0xDEADBEEF, 2, "xDEADBEEF"}};
    for (const auto& c : cases) {
        std::string text = "x";
        toHex(text, c.value, c.minDigits);
        EXPECT_EQ(text, c.expected);
    }
    EXPECT_EQ(bytesToHex(std::vector<std::uint8_t>{0x0A, 0xFF}), "0aff");
}

TEST(Case, ConvertsByCodePointAndMayChangeLength)
{
    const struct {
        std::string input;
        std::string upper;
        std::string lower;
    } cases[] = {
        {"xml", "XML", "xml"},
        {"\xC3\xA4pfel", "\xC3\x84PFEL", "\xC3\xA4pfel"}, // ä keeps its two bytes
        {"\xC4\xB1", "I", "\xC4\xB1"}, // dotless i: two bytes become one
        {"é", "É", "é"},
        {"αβγ ωσ", "ΑΒΓ ΩΣ", "αβγ ωσ"},
        {"жизнь", "ЖИЗНЬ", "жизнь"},
        {"straße 42", "STRAßE 42", "straße 42"}, // ß has no single-character capital; digits stay
        {"a\xF0\x9F\x8E\xB9z", "A\xF0\x9F\x8E\xB9Z", "a\xF0\x9F\x8E\xB9z"}, // beyond U+FFFF unchanged
    };
    for (const auto& c : cases) {
        std::string upper = c.input;
        toUpper(upper);
        EXPECT_EQ(upper, c.upper);
        // Starts from the upper-case text, so this checks the way back.
        std::string lower = c.upper;
        toLower(lower);
        // The dotless i has no way back: its capital is a plain I, which lowers to an ordinary i.
        if (c.input != "\xC4\xB1") {
            EXPECT_EQ(lower, c.lower);
        }
    }
    // The literal is split because d, e and f are hex digits and would be taken into the escape
    // before them.
    std::string partial = "abc\xC3\xA4"
                          "def";
    // The range takes in c and both bytes of ä but stops before d.
    toUpperRange(partial, 2, 3);
    EXPECT_EQ(partial, "abC\xC3\x84"
                       "def");
    // Byte 6 is the e, as ä takes two bytes; a length beyond the end reaches just to the end.
    toUpperRange(partial, 6, 100);
    EXPECT_EQ(partial, "abC\xC3\x84"
                       "dEF");
}

TEST(Case, MalformedUtf8Throws)
{
    // In order: a stray continuation byte, a lead byte without its follower, an overlong form, a
    // surrogate, a value above U+10FFFF and a sequence cut off after good text.
    for (const char* bad : {"\x80", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "ab\xE2\x82"}) {
        std::string text = bad;
        EXPECT_THROW(toUpper(text), std::out_of_range) << testing::PrintToString(bad);
        // Both sides are the same text, so equality must not be decided before the bytes are
        // checked.
        EXPECT_THROW(compareUtf8(bad, bad, false), std::out_of_range);
    }
}

TEST(Compare, OrdersByCodePoint)
{
    // The result is exactly -1, 0 or 1, and a text that is the beginning of another sorts before
    // it.
    const struct {
        const char* a;
        const char* b;
        bool caseSensitive;
        int expected;
    } cases[] = {
        {"xml", "XML", false, 0}, {"xml", "XML", true, 1}, {"abc", "abcd", false, -1},
        {"abcd", "abc", false, 1}, {"", "", true, 0}, {"\xC3\xA4", "\xC3\x84", false, 0},
        {"a", "b", false, -1}, {"_", "a", false, 1}, // "_" lies above "A" once upper-cased
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareUtf8(c.a, c.b, c.caseSensitive), c.expected) << c.a << " vs " << c.b;
}

TEST(Edits, TrimAndReplace)
{
    std::string text = "xxx";
    // trimTrailing leaves the first character even if it matches, so "xxx" becomes "x"; eraseRun
    // below removes the whole run.
    trimTrailing(text, 'x');
    EXPECT_EQ(text, "x");
    text = "xxx";
    eraseRun(text, 'x', 0);
    EXPECT_EQ(text, "");
    text = "  padded  ";
    eraseRun(text, ' ', 0);
    trimTrailing(text, ' ');
    EXPECT_EQ(text, "padded");
    text = "abc";
    // A position past the end changes nothing and does not throw.
    eraseRun(text, 'a', 7);
    EXPECT_EQ(text, "abc");

    // drop removes the separator along with what follows it. keep matters only where there is no
    // separator: the text then stays whole, or is emptied without it.
    const struct {
        const char* input;
        bool drop;
        bool keep;
        const char* expected;
    } cuts[] = {{"name_1_2", true, true, "name_1"}, {"name_1_2", false, true, "name_1_"},
        {"plain", true, true, "plain"}, {"plain", true, false, ""}};
    for (const auto& c : cuts) {
        std::string cut = c.input;
        trimAfterLast(cut, '_', c.drop, c.keep);
        EXPECT_EQ(cut, c.expected);
    }

    text = "a/b:c";
    replaceCharInPlace(text, '/', '\\');
    replaceCharInPlace(text, ':', '\\');
    EXPECT_EQ(text, "a\\b\\c");
    text = "a%b%";
    // Inserted text is not searched again; otherwise "%%" for "%" would never come to an end.
    replaceCharWithText(text, '%', "%%");
    EXPECT_EQ(text, "a%%b%%");
    replaceCharWithText(text, '%', "");
    EXPECT_EQ(text, "ab");
}

TEST(Edits, TrimWhitespaceBySet)
{
    // Spaces go at each chosen end, other characters only if their set is chosen. In the second
    // case the final space goes, but the line feed before it stops the trimming. A vertical tab
    // goes with tabs on and line breaks off.
    const struct {
        const char* input;
        bool lineBreaks, tabs, front, back;
        const char* expected;
    } cases[] = {
        {"\t\rin  side\n ", true, true, true, true, "in  side"},
        {"\t\rin  side\n ", false, false, true, true, "\t\rin  side\n"},
        {"  both  ", false, false, false, false, "  both  "},
        {"  front  ", false, false, true, false, "front  "},
        {"\x1C\x1F x", true, false, true, false, "x"},
        {" \t\v ", false, true, true, true, ""},
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        trimWhitespace(text, c.lineBreaks, c.tabs, c.front, c.back);
        EXPECT_EQ(text, c.expected) << testing::PrintToString(std::string(c.input));
    }
}

TEST(Ascii, StripNonAsciiIsAllOrNothing)
{
    EXPECT_EQ(stripNonAscii("plain text"), "plain text");
    EXPECT_EQ(stripNonAscii("gr\xC3\xBC\xC3\x9F"
                            "e"),
        "");
    // An embedded NUL empties the text just as a non-ASCII byte does; the length 3 keeps the
    // literal from ending at it.
    EXPECT_EQ(stripNonAscii(std::string("a\0b", 3)), "");
    EXPECT_EQ(stripNonAscii(""), "");
    // The bytes are read as in Windows-1252, where 0x80 is the euro sign, and come back as UTF-8.
    EXPECT_EQ(codePageText("Caf\xE9 \x80"), "Café €");
    EXPECT_EQ(codePageText(""), "");
}
