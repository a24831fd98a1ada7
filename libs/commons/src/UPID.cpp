#include "commons/UPID.h"

#include <stdexcept>

namespace zel::commons {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

UPID UPID::fromString(const std::string& text)
{
    std::string digits;
    for (char c : text) {
        if (hexValue(c) >= 0)
            digits.push_back(c);
    }
    if (digits.size() != 32)
        throw std::invalid_argument("input string cannot be interpreted as UUID (must contain exactly 32 hex digits)");
    UPID upid;
    for (std::size_t i = 0; i < 16; ++i)
        upid.m_bytes[i] = static_cast<std::uint8_t>(hexValue(digits[2 * i]) * 16 + hexValue(digits[2 * i + 1]));
    return upid;
}

UPID UPID::fromCString(const char* text)
{
    return fromString(text ? std::string(text) : std::string());
}

std::string UPID::toString() const
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(digits[m_bytes[i] >> 4]);
        text.push_back(digits[m_bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace zel::commons
