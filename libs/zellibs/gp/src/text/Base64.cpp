/*
 * Converts bytes to Base64 text and back, three bytes to four characters at a time. Decoding
 * checks the length, the padding and the alphabet before it produces a byte, so bad input throws
 * std::logic_error without a partial result. Spaces and line breaks count as bad input.
 */
#include "gp/Text.h"

#include <stdexcept>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for a character outside the alphabet, which includes '='.
int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string base64Encode(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Prefilled with '=', so the last group only overwrites the characters it needs. Four bytes
    // need (4 + 2) / 3 * 4 = 8 characters.
    std::string text((size + 2) / 3 * 4, '=');
    char* out = text.data();
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3, out += 4) {
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out[0] = kAlphabet[(group >> 18) & 0x3F];
        out[1] = kAlphabet[(group >> 12) & 0x3F];
        out[2] = kAlphabet[(group >> 6) & 0x3F];
        out[3] = kAlphabet[group & 0x3F];
    }
    // One leftover byte gives two characters and two give three: "M" becomes "TQ==" and "Ma"
    // becomes "TWE=".
    const std::size_t rest = size - i;
    if (rest > 0) {
        std::uint32_t group = bytes[i] << 16;
        if (rest == 2)
            group |= bytes[i + 1] << 8;
        out[0] = kAlphabet[(group >> 18) & 0x3F];
        out[1] = kAlphabet[(group >> 12) & 0x3F];
        if (rest == 2)
            out[2] = kAlphabet[(group >> 6) & 0x3F];
    }
    return text;
}

std::string base64Encode(const std::vector<std::uint8_t>& bytes) { return base64Encode(bytes.data(), bytes.size()); }

std::vector<std::uint8_t> base64Decode(const std::string& text)
{
    // Empty text passes this and the later checks and decodes to no bytes.
    if (text.size() % 4 != 0)
        throw std::logic_error("error: missing padding in base64 input string");
    std::size_t padding = 0;
    while (padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    if (padding > 2)
        throw std::logic_error("error: incorrect padding in base64 input string");
    // Only the '=' signs at the end are left out of the body, so one further forward, as in
    // "TQ=a", fails the alphabet check.
    const std::size_t body = text.size() - padding;
    for (std::size_t i = 0; i < body; ++i)
        if (sextet(text[i]) < 0)
            throw std::logic_error("error: non-alphabet characters found in base64 input string");

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        // Padding counts as zero bits here, and the surplus bytes are dropped at the end: "TQ=="
        // first gives 4D 00 00, then shrinks by two bytes to 4D.
        for (std::size_t k = 0; k < 4; ++k)
            group = (group << 6) | static_cast<std::uint32_t>(i + k < body ? sextet(text[i + k]) : 0);
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        bytes.push_back(static_cast<std::uint8_t>(group));
    }
    bytes.resize(bytes.size() - padding);
    return bytes;
}
