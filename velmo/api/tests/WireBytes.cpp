/*
 * Turns readable byte notation into raw bytes, raw bytes into hex text, and protobuf messages into
 * their serialised form. A test passes its expected text through wire and its message through
 * serialise, then compares the two as hex. The functions share no state and report failure by
 * throwing.
 */
#include "WireBytes.h"

#include <cctype>
#include <stdexcept>

namespace zel::cloud::api::test {

namespace {

int hexDigit(char c)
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

std::string wire(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '\'') {
            // The next quote closes the text, so quoted text cannot contain a quote itself; ''
            // adds no bytes.
            const std::size_t end = text.find('\'', i + 1);
            if (end == std::string::npos)
                throw std::invalid_argument("unterminated quote in: " + text);
            bytes.append(text, i + 1, end - i - 1);
            i = end + 1;
        } else {
            const int high = hexDigit(c);
            // Both digits must be adjacent: "0a" gives 10, while "0 a" or a lone last digit
            // throws.
            const int low = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
            if (high < 0 || low < 0)
                throw std::invalid_argument("bad hex byte at " + std::to_string(i) + " in: " + text);
            bytes.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        }
    }
    return bytes;
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        // Where char is signed, 0xf8 would be negative and the shift below would index before the
        // table.
        const auto b = static_cast<unsigned char>(c);
        if (!text.empty())
            text.push_back(' ');
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0x0f]);
    }
    return text;
}

std::string serialise(const google::protobuf::Message& message)
{
    std::string bytes(message.ByteSizeLong(), '\0');
    if (!message.SerializeToArray(bytes.data(), static_cast<int>(bytes.size())))
        throw std::runtime_error("SerializeToArray failed for " + message.GetTypeName());
    return bytes;
}

std::string serialisePartial(const google::protobuf::Message& message)
{
    std::string bytes;
    if (!message.SerializePartialToString(&bytes))
        throw std::runtime_error("SerializePartialToString failed for " + message.GetTypeName());
    return bytes;
}

} // namespace zel::cloud::api::test
