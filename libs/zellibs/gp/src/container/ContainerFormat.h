#pragma once

// Byte layout of container files: 256-byte header blocks, table-of-contents sections and their
// entries. All integers little-endian; texts UTF-16LE, NUL-terminated within their field.
#include <cstdint>
#include <cstring>
#include <string>

namespace ZEL::GP::container {

constexpr std::size_t kHeaderSize = 256;
constexpr char kHeaderMagic[] = "/\\ ZL FC MTD  /\\";
constexpr char kTocMagic[] = "/\\ ZL FC TOC  /\\";
constexpr std::size_t kMagicSize = 16;

// Header block fields.
constexpr std::size_t kHeaderNameOffset = 66;
constexpr std::size_t kHeaderNameSize = 66;
constexpr std::size_t kHeaderType = 132;
constexpr std::size_t kHeaderValue = 136;
constexpr std::size_t kHeaderLength = 144; // metadata length (type 1) or part count (type 2)
constexpr std::size_t kHeaderSkip = 148; // data bytes that follow the block
constexpr std::uint32_t kNameBlock = 1;
constexpr std::uint32_t kPartBlock = 2;

// Section block and entry fields.
constexpr std::size_t kSmallEntry = 160;
constexpr std::size_t kLargeEntry = 640;
constexpr std::size_t kSectionCount = 16;
constexpr std::size_t kSectionFlags = 20;
constexpr std::size_t kSectionDataLength = 24;
constexpr std::size_t kSectionMagic = 32;
constexpr std::size_t kEntryNameOffset = 32;

inline std::uint32_t u32At(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

inline std::uint64_t u64At(const std::uint8_t* p)
{
    return std::uint64_t(u32At(p)) | (std::uint64_t(u32At(p + 4)) << 32);
}

inline void putU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

inline bool isHeaderBlock(const std::uint8_t* block)
{
    return std::memcmp(block, kHeaderMagic, kMagicSize) == 0;
}

// Entry size announced by the first 32-bit value of a section block.
inline std::size_t entrySizeOf(const std::uint8_t* sectionBlock)
{
    return u32At(sectionBlock) == 1 ? kLargeEntry : kSmallEntry;
}

inline bool isSectionBlock(const std::uint8_t* block)
{
    static const std::uint8_t marker[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
    return u32At(block + 4) == 0 && std::memcmp(block + 8, marker, 8) == 0
        && std::memcmp(block + kSectionMagic, kTocMagic, kMagicSize) == 0;
}

// UTF-8 form of a UTF-16LE name that ends at its NUL or at the end of its field.
std::string readFieldName(const std::uint8_t* field, std::size_t fieldSize);
// Clears the field and writes the name as UTF-16LE, cut so that its NUL still fits.
void writeFieldName(std::uint8_t* field, std::size_t fieldSize, const std::string& name);

} // namespace ZEL::GP::container
