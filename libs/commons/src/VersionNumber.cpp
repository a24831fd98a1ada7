/*
 * Reads version texts into up to four numbers, prints them and compares them. Parsing collects
 * numbers in a list first and assigns them by position afterwards, so a build tag simply becomes
 * the next number, whichever field that is. A fourth number also sets hasBuild, which comparisons
 * use to tell a missing build from a build of 0.
 */
#include "commons/VersionNumber.h"

#include <limits>
#include <vector>

namespace zel::commons {

namespace {

bool isSeparator(char c) { return c == '.' || c == '-' || c == '_' || c == '/' || c == ' '; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one number at `position`: one or more digits whose value fits in 32 bits. On success the
// position moves past it; a run that does not fit is no number at all.
bool readNumber(const std::string& text, std::size_t& position, std::uint32_t& value)
{
    std::size_t end = position;
    std::uint64_t accumulated = 0;
    bool fits = true;
    while (end < text.size() && isDigit(text[end])) {
        accumulated = accumulated * 10 + static_cast<std::uint64_t>(text[end] - '0');
        // Once too large, the value is held at 2^32, so the next step yields at most 42949672969
        // and 64 bits cannot overflow however long the run is. The digits are still consumed, but
        // the read fails.
        if (accumulated > std::numeric_limits<std::uint32_t>::max())
            fits = false, accumulated = std::numeric_limits<std::uint32_t>::max() + 1ull;
        ++end;
    }
    if (end == position || !fits)
        return false;
    value = static_cast<std::uint32_t>(accumulated);
    position = end;
    return true;
}

} // namespace

// "1.2.3 (R45)" collects 1, 2 and 3, stops at the blank because no digit follows, skips it and
// takes 45 from the tag as build. "1.2 (R45)" collects only two numbers before the tag, so 45
// becomes micro and hasBuild stays false. Text that does not start with a number gives 0.0.0.
VersionNumber VersionNumber::fromString(const std::string& text)
{
    std::vector<std::uint32_t> numbers;
    std::size_t position = 0;
    std::uint32_t value = 0;

    while (position < text.size() && (text[position] == ' ' || text[position] == '\t'))
        ++position;
    if (readNumber(text, position, value)) {
        numbers.push_back(value);
        while (position < text.size() && isSeparator(text[position])) {
            std::size_t next = position + 1;
            if (!readNumber(text, next, value))
                break; // back to just before the separator
            numbers.push_back(value);
            position = next;
        }
        while (position < text.size() && isSeparator(text[position]))
            ++position;
        // Build tag "(C<n>)" or "(R<n>)": the number counts as soon as it is read.
        if (position + 1 < text.size() && text[position] == '(' && (text[position + 1] == 'C' || text[position + 1] == 'R')) {
            position += 2;
            if (readNumber(text, position, value))
                numbers.push_back(value);
        }
    }

    VersionNumber version;
    if (numbers.size() > 0)
        version.major = numbers[0];
    if (numbers.size() > 1)
        version.minor = numbers[1];
    if (numbers.size() > 2)
        version.micro = numbers[2];
    // Numbers after the fourth are read but dropped: "1.2.3.4.5" gives 1.2.3.4.
    if (numbers.size() > 3) {
        version.build = numbers[3];
        version.hasBuild = true;
    }
    return version;
}

// The decimal digits hold micro in the last five places, minor in the two before and major above:
// 10300004 gives 1, 3 and 4. hasBuild stays false.
VersionNumber VersionNumber::fromInteger(std::int32_t value)
{
    VersionNumber version;
    version.major = static_cast<std::uint32_t>(value / 10000000);
    version.minor = static_cast<std::uint32_t>((value % 10000000) / 100000);
    version.micro = static_cast<std::uint32_t>(value % 100000);
    return version;
}

// Major is printed even for a count of 0, and a count of 4 prints a missing build as 0.
std::string VersionNumber::toString(int count) const
{
    std::string text = std::to_string(major);
    if (count >= 2)
        text += "." + std::to_string(minor);
    if (count >= 3)
        text += "." + std::to_string(micro);
    if (count >= 4)
        text += "." + std::to_string(build);
    return text;
}

bool VersionNumber::isNull() const { return major == 0 && minor == 0 && micro == 0 && build == 0; }

bool operator==(const VersionNumber& a, const VersionNumber& b)
{
    return a.major == b.major && a.minor == b.minor && a.micro == b.micro
        && (a.build == b.build || a.hasBuild != b.hasBuild);
}

bool operator<(const VersionNumber& a, const VersionNumber& b)
{
    if (a.major != b.major)
        return a.major < b.major;
    if (a.minor != b.minor)
        return a.minor < b.minor;
    if (a.micro != b.micro)
        return a.micro < b.micro;
    if (a.hasBuild != b.hasBuild)
        return false; // only one has a fourth number: equal
    return a.build < b.build;
}

} // namespace zel::commons
