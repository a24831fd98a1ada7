#pragma once

// Builds container files byte by byte for tests, independently of the reader's code.
#include <cstdint>
#include <string>
#include <vector>

namespace zel::test {

struct ContainerItemSpec {
    std::string name;
    std::uint32_t id = 0;
    std::uint32_t version = 0;
    std::string data;
};

struct ContainerSectionSpec {
    std::vector<ContainerItemSpec> items;
    bool idIndex = false;
    bool largeEntries = false; // 640-byte entries instead of 160
    bool lastEndIsZero = false; // the closing entry's offset 0 means "to the end of the data area"
    std::uint64_t extraData = 0; // zero bytes after the last item, inside the data area
};

struct ContainerSpec {
    bool headers = true; // a name block with metadata and a part-information block
    std::string name;
    std::string metadata;
    std::uint32_t partCount = 1;
    std::vector<ContainerSectionSpec> sections;
};

std::string buildContainer(const ContainerSpec& spec);
// The two header blocks alone (name block, metadata, part block), as this system writes them.
std::string buildHeaders(const std::string& name, const std::string& metadata, std::uint32_t partCount);
// Section block, id index and entries of one section, for data placed elsewhere.
std::string buildSectionHead(const ContainerSectionSpec& section, std::uint64_t dataLength,
    const std::vector<std::uint64_t>& offsets);

} // namespace zel::test
