#include "commons/VersionNumber.h"

#include <tuple>
#include <vector>

namespace zel::commons {

namespace {

bool isSeparator(char c)
{
    return c == '.' || c == '-' || c == '_' || c == '/' || c == ' ';
}

// Reads a run of digits whose value fits 32 bits; a longer run is no number.
bool readNumber(const std::string& text, std::size_t& pos, std::uint32_t& value)
{
    std::size_t end = pos;
    std::uint64_t v = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        v = v * 10 + static_cast<std::uint64_t>(text[end] - '0');
        if (v > 0xFFFFFFFFull)
            return false;
        ++end;
    }
    if (end == pos)
        return false;
    value = static_cast<std::uint32_t>(v);
    pos = end;
    return true;
}

} // namespace

VersionNumber VersionNumber::fromString(const std::string& text)
{
    std::vector<std::uint32_t> numbers;
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    std::uint32_t value = 0;
    if (readNumber(text, pos, value)) {
        numbers.push_back(value);
        while (pos < text.size() && isSeparator(text[pos])) {
            std::size_t next = pos + 1;
            if (!readNumber(text, next, value))
                break;
            numbers.push_back(value);
            pos = next;
        }
        while (pos < text.size() && isSeparator(text[pos]))
            ++pos;
        if (pos + 1 < text.size() && text[pos] == '(' && (text[pos + 1] == 'C' || text[pos + 1] == 'R')) {
            std::size_t next = pos + 2;
            if (readNumber(text, next, value))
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
    if (numbers.size() > 3) {
        version.build = numbers[3];
        version.hasBuild = true;
    }
    return version;
}

VersionNumber VersionNumber::fromInteger(std::int32_t value)
{
    VersionNumber version;
    version.major = static_cast<std::uint32_t>(value / 10000000);
    version.minor = static_cast<std::uint32_t>((value % 10000000) / 100000);
    version.micro = static_cast<std::uint32_t>(value % 100000);
    return version;
}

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

bool VersionNumber::operator==(const VersionNumber& other) const
{
    if (std::tie(major, minor, micro) != std::tie(other.major, other.minor, other.micro))
        return false;
    return hasBuild != other.hasBuild || build == other.build;
}

bool VersionNumber::operator<(const VersionNumber& other) const
{
    if (std::tie(major, minor, micro) != std::tie(other.major, other.minor, other.micro))
        return std::tie(major, minor, micro) < std::tie(other.major, other.minor, other.micro);
    if (hasBuild != other.hasBuild)
        return false;
    return build < other.build;
}

} // namespace zel::commons
