/*
 * Lays out a container as one string: optional header blocks, then for each section its head
 * followed by its data. buildContainer joins the item data and notes each start offset, and
 * buildSectionHead turns these into entries. Blocks start out zeroed and numbers are written low
 * byte first, whatever the host's byte order.
 */
#include "support/ContainerWriter.h"

#include <algorithm>
#include <cstring>

namespace zel::test {

namespace {

// Overwrites in place, so the string must already reach at + 4; 0x01020304 becomes 04 03 02 01.
void put32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = char(v >> (8 * i));
}

void put64(std::string& s, std::size_t at, std::uint64_t v)
{
    put32(s, at, std::uint32_t(v));
    put32(s, at + 4, std::uint32_t(v >> 32));
}

// Writes UTF-16 by filling every second byte and relying on the zeros already there. The name must
// fit: a 160-byte entry has room for (160 - 32) / 2 = 64 characters.
void putName(std::string& s, std::size_t at, const std::string& ascii)
{
    for (std::size_t i = 0; i < ascii.size(); ++i)
        s[at + 2 * i] = ascii[i];
}

std::string headerBlock(std::uint32_t type)
{
    std::string b(256, '\0');
    std::memcpy(b.data(), "/\\ ZL FC MTD  /\\", 16);
    put32(b, 132, type);
    return b;
}

} // namespace

std::string buildHeaders(const std::string& name, const std::string& metadata, std::uint32_t partCount)
{
    std::string nameBlock = headerBlock(1);
    putName(nameBlock, 66, name);
    put32(nameBlock, 144, std::uint32_t(metadata.size()));
    put32(nameBlock, 148, std::uint32_t(metadata.size()));
    std::string partBlock = headerBlock(2);
    put32(partBlock, 144, partCount);
    return nameBlock + metadata + partBlock;
}

// Needs one offset more than there are items, the last being the end of the data.
std::string buildSectionHead(const ContainerSectionSpec& section, std::uint64_t dataLength,
    const std::vector<std::uint64_t>& offsets)
{
    const std::size_t e = section.largeEntries ? 640 : 160;
    const auto count = std::uint32_t(section.items.size());
    std::string block(e, '\0');
    put32(block, 0, section.largeEntries ? 1 : 0);
    std::memset(block.data() + 8, 0xF0, 8);
    put32(block, 16, count);
    put32(block, 20, section.idIndex ? 1 : 0);
    put64(block, 24, dataLength);
    std::memcpy(block.data() + 32, "/\\ ZL FC TOC  /\\", 16);
    std::string out = block;
    if (section.idIndex) {
        std::vector<std::uint64_t> index;
        // The id in the upper half makes the sort go by id and then by position: id 7 at position
        // 2 is 0x0000000700000002.
        for (std::uint32_t i = 0; i < count; ++i)
            index.push_back((std::uint64_t(section.items[i].id) << 32) | i);
        std::sort(index.begin(), index.end());
        std::string raw(8 * index.size(), '\0');
        for (std::size_t i = 0; i < index.size(); ++i)
            put64(raw, 8 * i, index[i]);
        out += raw;
    }
    for (std::uint32_t i = 0; i <= count; ++i) {
        std::string entry(e, '\0');
        put64(entry, 0, offsets[i]);
        if (i < count) {
            put32(entry, 8, section.items[i].id);
            put32(entry, 12, section.items[i].version);
            putName(entry, 32, section.items[i].name);
        }
        out += entry;
    }
    return out;
}

std::string buildContainer(const ContainerSpec& spec)
{
    std::string out = spec.headers ? buildHeaders(spec.name, spec.metadata, spec.partCount) : std::string();
    for (const ContainerSectionSpec& section : spec.sections) {
        std::string data;
        std::vector<std::uint64_t> offsets;
        for (const ContainerItemSpec& item : section.items) {
            offsets.push_back(data.size());
            data += item.data;
        }
        data.append(section.extraData, '\0');
        // Items of 3 and 5 bytes with 4 extra bytes give the offsets 0, 3 and 12.
        offsets.push_back(section.lastEndIsZero ? 0 : data.size());
        out += buildSectionHead(section, data.size(), offsets) + data;
    }
    return out;
}

} // namespace zel::test
