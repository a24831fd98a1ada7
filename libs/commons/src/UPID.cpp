/*
 * Turns UUID text into 16 bytes and back, makes random ids and hashes them. Parsing packs
 * hexadecimal digits into bytes, high digit first, and toString() writes them out in the same
 * order, so text that is read back gives an equal id. Random ids take their bytes from the system
 * generator and then have the six bits fixed by RFC 4122 overwritten.
 */
#include "commons/UPID.h"

#include "oslayer/Random.h"

#include <stdexcept>
#include <system_error>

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
    Bytes bytes{};
    int digits = 0;
    for (char c : text) {
        const int value = hexValue(c);
        if (value < 0)
            continue;
        // A 33rd digit would land in bytes[16], past the end, so the loop stops here with a count
        // of 33, which the check below rejects.
        if (digits == 32) {
            digits = 33;
            break;
        }
        // The first digit of a pair sets the high half and the second is merged into the low half:
        // '6' gives 0x60, then 'F' makes it 0x6F.
        bytes[digits / 2] = static_cast<std::uint8_t>(digits % 2 == 0 ? value << 4 : bytes[digits / 2] | value);
        ++digits;
    }
    if (digits != 32)
        throw std::invalid_argument("input string cannot be interpreted as UUID (must contain exactly 32 hex digits)");
    return UPID(bytes);
}

// Null is read as empty text, which has no digits and therefore throws std::invalid_argument.
UPID UPID::fromCString(const char* text) { return fromString(text ? std::string(text) : std::string()); }

UPID UPID::random()
{
    Bytes bytes{};
    if (const int error = zel::os::randomBytes(bytes.data(), bytes.size()))
        throw std::system_error(error, std::system_category(), "BCryptGenRandom");
    // The high half of byte 6 becomes 4 and the top two bits of byte 8 become 10: 0xC7 turns into
    // 0x47 in the one and 0x87 in the other. A random id is therefore never null.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return UPID(bytes);
}

std::string UPID::toString() const
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (std::uint8_t byte : m_bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-"
        + hex.substr(20);
}

// Hexadecimal digits and dashes only, so the ASCII-only copy is the text itself.
std::string UPID::toAsciiString() const { return toString(); }

bool UPID::isNull() const
{
    for (std::uint8_t byte : m_bytes)
        if (byte != 0)
            return false;
    return true;
}

} // namespace zel::commons

std::size_t std::hash<zel::commons::UPID>::operator()(const zel::commons::UPID& upid) const noexcept
{
    // FNV-1a over the 16 bytes: cheap and spreads the random bits of version-4 ids well.
    std::size_t hash = 1469598103934665603ull;
    for (std::uint8_t byte : upid.bytes())
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}
