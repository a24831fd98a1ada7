// The record's checksum: an integrity check of the product-info format (RIPEMD-160 over its
// identifying fields and a constant every tool of the format shares), not a proof of origin.
#include "productdb/records/ProductInfo.h"

#include <gp/Digest.h>

#include <engine/SNPID.h>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#ifndef ORVANE_PRODUCT_INFO_CHECKSUM_CONSTANT
#error "the build sets the product-info checksum constant"
#endif

namespace ZEL::PX3 {

namespace {

// A 64-bit number needs at most 20 characters with its sign, so to_chars cannot run out of room
// and its error code needs no check.
void appendNumber(std::string& text, std::int64_t number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, end);
}

// to_chars gives lower-case digits without leading zeros, so the letters are raised afterwards:
// 0x1af becomes "1AF".
void appendUpperHex(std::string& text, std::uint32_t number)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number, 16).ptr;
    for (char* digit = digits; digit != end; ++digit)
        if (*digit >= 'a')
            *digit = char(*digit - 'a' + 'A');
    text.append(digits, end);
}

void appendFourPart(std::string& text, const VersionNumber& version)
{
    appendNumber(text, version.major);
    text += '.';
    appendNumber(text, version.minor);
    text += '.';
    appendNumber(text, version.micro);
    text += '.';
    appendNumber(text, version.build);
}

// The 8-4-4-4-12 lower-case form of UPID::toString, written in place.
void appendUpid(std::string& text, const zel::commons::UPID& upid)
{
    static const char digits[] = "0123456789abcdef";
    // Counts bytes, two digits each, so dashes before bytes 4, 6, 8 and 10 give the groups of 8,
    // 4, 4, 4 and 12 digits.
    std::size_t i = 0;
    for (std::uint8_t byte : upid.bytes()) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
        ++i;
    }
}

// Lines written one after another into one buffer, then appended in byte-wise order: the same
// text as sorting separate strings, without a string per line.
class SortedLines {
public:
    std::string& buffer() { return m_buffer; }
    void endLine()
    {
        // Kept as offset and length, because the buffer may move when later lines make it grow; a
        // view taken here could dangle.
        m_lines.emplace_back(m_start, m_buffer.size() - m_start);
        m_start = m_buffer.size();
    }
    void appendTo(std::string& text)
    {
        std::vector<std::string_view> lines;
        lines.reserve(m_lines.size());
        for (const auto& [start, length] : m_lines)
            lines.emplace_back(m_buffer.data() + start, length);
        std::sort(lines.begin(), lines.end());
        for (const std::string_view line : lines)
            text.append(line);
        // Emptied only after the views into the buffer have been used. The start goes back to 0 so
        // that the same object can collect the next group.
        m_buffer.clear();
        m_lines.clear();
        m_start = 0;
    }

private:
    std::string m_buffer;
    std::vector<std::pair<std::size_t, std::size_t>> m_lines;
    std::size_t m_start = 0;
};

} // namespace

// Field order and number spelling are part of the format: any change here makes stored hashes
// fail. Entries, applications and flavours are sorted within their group, so their order in the
// record does not matter, while the hash field itself is left out.
std::string ProductInfo::computeChecksum() const
{
    std::string text;
    text.reserve(256);
    appendNumber(text, version);
    appendUpid(text, UPID);
    // pidsText, appended in place
    for (std::uint32_t number : SNPIDs)
        text += ZEL::PA::snpidText(number);
    text += RegKey.resolvedValue;

    SortedLines lines;
    // An entry with value "Abc" and platform 3 gives the line "Abc3".
    for (const auto& entry : RegKey.entries) {
        lines.buffer() += entry.value;
        appendNumber(lines.buffer(), entry.requirement.platform);
        lines.endLine();
    }
    lines.appendTo(text);

    for (const RelevantApplication& application : Relevance.applicationsFor(VersionNumber())) {
        std::string& line = lines.buffer();
        appendNumber(line, application.family);
        line += application.nativeContent ? '1' : '0';
        appendFourPart(line, application.range.min);
        appendFourPart(line, application.range.max);
        lines.endLine();
    }
    lines.appendTo(text);

    // The value is decimal, the product numbers are hexadecimal, and a '0' closes the line: value
    // 10 with number 255 gives "10FF0".
    for (const ProductFlavour& flavour : Flavours) {
        std::string& line = lines.buffer();
        appendNumber(line, flavour.Value);
        for (std::uint32_t number : flavour.SNPIDs)
            appendUpperHex(line, number);
        line += '0';
        lines.endLine();
    }
    lines.appendTo(text);

    text += ORVANE_PRODUCT_INFO_CHECKSUM_CONSTANT;
    return ZEL::GP::digestHexOfText(text, ZEL::GP::DigestRipemd160);
}

bool ProductInfo::verifyChecksum() const
{
    if (hash.empty())
        return true;
    // The comparison is case-sensitive, so a stored hash with upper-case digits does not match.
    if (computeChecksum() == hash)
        return true;
    log("Invalid checksum for " + InternalName, 1);
    return false;
}

} // namespace ZEL::PX3
