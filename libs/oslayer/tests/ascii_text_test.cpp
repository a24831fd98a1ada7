/*
 * Runs asciiLower and asciiTrim over small tables of inputs and expected results; a failing row
 * prints its input.
 */
#include "oslayer/AsciiText.h"

#include <gtest/gtest.h>

using zel::os::asciiLower;
using zel::os::asciiTrim;

TEST(AsciiText, OnlyAsciiLettersFoldAndOnlyTheGivenBlanksGo)
{
    const struct {
        const char* text;
        const char* lower;
    } folds[] = {
        {"Content-Length", "content-length"},
        {"HTTP://Host.EXAMPLE", "http://host.example"},
        {"\xC3\x84rger \xC3\x96l", "\xC3\x84rger \xC3\x96l"}, // UTF-8 bytes stay as they are
        {"@[`{", "@[`{"}, // the neighbours of A-Z and a-z
        {"", ""},
    };
    for (const auto& c : folds)
        EXPECT_EQ(asciiLower(c.text), c.lower) << c.text;

    // The caller names the characters to trim: "\r" stays when only blank and tab are given and
    // goes when it is in the set. Blanks inside the text stay, and a text of blanks alone becomes
    // empty.
    const struct {
        const char* text;
        const char* spaces;
        const char* trimmed;
    } trims[] = {
        {"  value\t", " \t", "value"},
        {"a b", " \t", "a b"},
        {" \t ", " \t", ""},
        {"", " \t", ""},
        {"value\r", " \t", "value\r"},
        {"\t[Section]\r", " \t\r", "[Section]"},
    };
    for (const auto& c : trims)
        EXPECT_EQ(asciiTrim(c.text, c.spaces), c.trimmed) << c.text;
}
