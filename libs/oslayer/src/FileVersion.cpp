/*
 * Reads the four-part version number from the resources of a Windows executable without loading
 * it. fileVersion opens the file and stacks a Reader, which checks reads against the file size,
 * and a PeFile, which understands the format. readHeaders has to succeed before version is called,
 * because it fills in the section table and the resource location that turn addresses into file
 * offsets. Sizes and offsets in the file are treated as unproven, and a failed check ends in no
 * value.
 */
#include "oslayer/FileVersion.h"

#include "oslayer/FileHandle.h"
#include "oslayer/HostPath.h"

#include <array>
#include <set>
#include <vector>

namespace zel::os {

namespace {

constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kSubdirectory = 0x80000000u;
constexpr std::uint32_t kFixedSignature = 0xFEEF04BDu;
constexpr std::size_t kMaxSections = 96; // the loader's own limit
constexpr std::size_t kMaxEntries = 4096; // per resource directory
constexpr std::uint32_t kMaxVersionBlock = 64 * 1024;

// Positioned little-endian reads that fail instead of reading past the file's end.
class Reader {
public:
    // The size is taken once, and a failed size() of -1 would turn into a huge limit; fileVersion
    // rules that out before it builds a Reader.
    explicit Reader(FileHandle& file)
        : m_file(file)
        , m_size(static_cast<std::uint64_t>(file.size())) {}

    bool bytes(std::uint64_t offset, void* out, std::uint64_t n)
    {
        // Comparing n with the remaining bytes avoids the overflow that offset + n could have. In
        // a 100-byte file, 4 bytes at 96 pass and 4 at 97 fail.
        if (offset > m_size || n > m_size - offset)
            return false;
        return m_file.seek(static_cast<std::int64_t>(offset), 0) && m_file.read(out, n) == n;
    }
    bool u16(std::uint64_t offset, std::uint16_t& out)
    {
        std::array<std::uint8_t, 2> b{};
        if (!bytes(offset, b.data(), 2))
            return false;
        out = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool u32(std::uint64_t offset, std::uint32_t& out)
    {
        std::array<std::uint8_t, 4> b{};
        if (!bytes(offset, b.data(), 4))
            return false;
        out = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
        return true;
    }
    std::uint64_t size() const { return m_size; }

private:
    FileHandle& m_file;
    std::uint64_t m_size;
};

// Ties a range of addresses in the loaded image to the place of its bytes in the file.
struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

// Good for one lookup: m_visited is not cleared, so a second call of version would find the root
// directory already visited and return no value. The Reader must outlive it.
class PeFile {
public:
    explicit PeFile(Reader& reader)
        : m_reader(reader) {}

    bool readHeaders()
    {
        std::uint16_t mz = 0;
        std::uint32_t peOffset = 0, signature = 0;
        if (!m_reader.u16(0, mz) || mz != 0x5A4D || !m_reader.u32(0x3C, peOffset) || !m_reader.u32(peOffset, signature) || signature != 0x00004550)
            return false;
        std::uint16_t sections = 0, optionalSize = 0, magic = 0;
        // The COFF header follows the 4-byte signature and is 20 bytes long; the optional header
        // comes right after it.
        const std::uint64_t coff = std::uint64_t(peOffset) + 4;
        if (!m_reader.u16(coff + 2, sections) || !m_reader.u16(coff + 16, optionalSize) || sections > kMaxSections)
            return false;
        const std::uint64_t optional = coff + 20;
        if (!m_reader.u16(optional, magic) || (magic != 0x10B && magic != 0x20B))
            return false;
        // The 64-bit format (0x20B) has a longer fixed part than the 32-bit one. With peOffset
        // 0x80, the optional header starts at 0x98, the 64-bit count is at 0x104, the directories
        // start at 0x108 and the resource entry is at 0x118.
        const std::uint64_t countAt = optional + (magic == 0x20B ? 108 : 92);
        const std::uint64_t directories = countAt + 4;
        std::uint32_t count = 0;
        // The resource directory (index 2) must lie inside the optional header the file declares.
        if (!m_reader.u32(countAt, count) || count < 3 || directories + 3 * 8 > optional + optionalSize)
            return false;
        if (!m_reader.u32(directories + 16, m_resourceRva) || !m_reader.u32(directories + 20, m_resourceSize) || m_resourceRva == 0 || m_resourceSize == 0)
            return false;
        // Section headers of 40 bytes each start where the declared size of the optional header
        // ends, not where its known fields end.
        const std::uint64_t table = optional + optionalSize;
        for (std::uint16_t i = 0; i < sections; ++i) {
            Section s{};
            const std::uint64_t at = table + 40ull * i;
            if (!m_reader.u32(at + 8, s.virtualSize) || !m_reader.u32(at + 12, s.virtualAddress) || !m_reader.u32(at + 16, s.rawSize) || !m_reader.u32(at + 20, s.rawOffset))
                return false;
            m_sections.push_back(s);
        }
        return true;
    }

    // The file offset of `size` bytes at an address, all inside one section's raw data.
    bool fileOffset(std::uint32_t rva, std::uint32_t size, std::uint64_t& out) const
    {
        for (const Section& s : m_sections) {
            if (rva < s.virtualAddress)
                continue;
            const std::uint64_t into = std::uint64_t(rva) - s.virtualAddress;
            // Addresses beyond the raw size have no bytes in the file. With a section at 0x3000,
            // raw size 0x400 and raw offset 0x1200, 16 bytes at 0x3010 are found at 0x1210, but 16
            // bytes at 0x33F8 do not fit.
            if (into + size > s.rawSize)
                continue;
            out = std::uint64_t(s.rawOffset) + into;
            return out + size <= m_reader.size();
        }
        return false;
    }

    // One directory entry of the resource tree: by id at level 1, the first entry below.
    bool entry(std::uint32_t directoryOffset, bool byVersionId, std::uint32_t& target)
    {
        // Offsets are relative to the start of the resources. Each directory begins with a 16-byte
        // header that holds the two entry counts, followed by 8 bytes per entry.
        if (!m_visited.insert(directoryOffset).second || std::uint64_t(directoryOffset) + 16 > m_resourceSize)
            return false; // revisited (a loop) or outside the resources
        std::uint64_t at = 0;
        if (!fileOffset(m_resourceRva + directoryOffset, 16, at))
            return false;
        std::uint16_t named = 0, ids = 0;
        if (!m_reader.u16(at + 12, named) || !m_reader.u16(at + 14, ids))
            return false;
        const std::size_t total = std::size_t(named) + ids;
        // The whole entry list must fit: three entries need 16 + 24 = 40 bytes from the
        // directory's start.
        if (total == 0 || total > kMaxEntries || std::uint64_t(directoryOffset) + 16 + 8 * total > m_resourceSize)
            return false;
        for (std::size_t i = 0; i < total; ++i) {
            std::uint32_t name = 0, offset = 0;
            if (!m_reader.u32(at + 16 + 8 * i, name) || !m_reader.u32(at + 20 + 8 * i, offset))
                return false;
            if (byVersionId && name != kRtVersion)
                continue;
            target = offset;
            return true;
        }
        return false;
    }

    // Walks the three levels of the resource tree, which are type, name and language, taking the
    // version type and then the first entry at each level below.
    std::optional<FileVersion> version()
    {
        std::uint32_t level1 = 0, level2 = 0, level3 = 0;
        // The high bit tells a subdirectory from a leaf, and the rest is the offset: 0x80000020
        // means the directory at 0x20. The first two levels must have the bit and the third must
        // not.
        if (!entry(0, true, level1) || !(level1 & kSubdirectory) || !entry(level1 & ~kSubdirectory, false, level2) || !(level2 & kSubdirectory) || !entry(level2 & ~kSubdirectory, false, level3) || (level3 & kSubdirectory) || std::uint64_t(level3) + 16 > m_resourceSize)
            return std::nullopt;
        std::uint64_t dataEntry = 0;
        std::uint32_t dataRva = 0, dataSize = 0;
        // Unlike the tree's offsets, the address in the data entry is relative to the image, so it
        // goes to fileOffset without m_resourceRva. The size limits ensure that the fixed fields
        // are present and keep the buffer below small.
        if (!fileOffset(m_resourceRva + level3, 16, dataEntry) || !m_reader.u32(dataEntry, dataRva) || !m_reader.u32(dataEntry + 4, dataSize) || dataSize < 40 + 52 || dataSize > kMaxVersionBlock)
            return std::nullopt;
        std::uint64_t block = 0;
        if (!fileOffset(dataRva, dataSize, block))
            return std::nullopt;
        std::vector<std::uint8_t> bytes(dataSize);
        if (!m_reader.bytes(block, bytes.data(), dataSize))
            return std::nullopt;
        auto u16 = [&](std::size_t at) { return std::uint16_t(bytes[at] | (bytes[at + 1] << 8)); };
        auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) | (std::uint32_t(u16(at + 2)) << 16); };
        const std::uint16_t length = u16(0), valueLength = u16(2);
        if (length < 40 + 52 || length > dataSize || valueLength < 52)
            return std::nullopt;
        static const char key[] = "VS_VERSION_INFO";
        // The key is stored as 16-bit characters, and sizeof includes the terminator, so that is
        // compared as well.
        for (std::size_t i = 0; i < sizeof key; ++i)
            if (u16(6 + 2 * i) != static_cast<std::uint8_t>(key[i]))
                return std::nullopt;
        // Three 16-bit fields take 6 bytes and the 16 characters 32, which makes 38, rounded up to
        // 40.
        const std::size_t fixed = 40; // after the key and its terminator, aligned to four bytes
        if (u32(fixed) != kFixedSignature)
            return std::nullopt;
        // Each half holds two parts, high word first: ms 0x000A0002 and ls 0x4A610001 give
        // 10.2.19041.1.
        const std::uint32_t ms = u32(fixed + 8), ls = u32(fixed + 12);
        return FileVersion{std::uint16_t(ms >> 16), std::uint16_t(ms & 0xFFFF), std::uint16_t(ls >> 16), std::uint16_t(ls & 0xFFFF)};
    }

private:
    Reader& m_reader;
    std::uint32_t m_resourceRva = 0;
    std::uint32_t m_resourceSize = 0;
    std::vector<Section> m_sections;
    std::set<std::uint32_t> m_visited;
};

} // namespace

std::optional<FileVersion> fileVersion(const std::string& windowsText)
{
    const auto host = toHostPath(windowsText);
    FileHandle file;
    // An empty file or a failed size query stops here, before Reader converts the size to an
    // unsigned value.
    if (!host || !file.open(*host, FileHandle::Access::Read) || file.size() <= 0)
        return std::nullopt;
    Reader reader(file);
    PeFile pe(reader);
    if (!pe.readHeaders())
        return std::nullopt;
    return pe.version();
}

} // namespace zel::os
