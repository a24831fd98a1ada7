/*
 * Builds a small PE image in memory, field by field at fixed offsets, and can spoil one chosen
 * detail of it. makePeFile writes the headers, lays out the sections with two running positions
 * (file offset and RVA), and places the block that resourceSection returns. The resource block is
 * built after any code section has been placed, because it holds its own absolute RVA. Defects
 * inside the resources are applied while that block is built, a wrong signature with the headers,
 * and truncation as the last step.
 */
#include "testsupport/PeWriter.h"

#include "testsupport/TempDir.h"

#include <cstring>

namespace zel::test {

namespace {

constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kPeOffset = 0x40;

// Little-endian writer over a vector it does not own. Each write grows the vector with zeros as
// needed, so fields may be written in any order and skipped ones read as zero.
class Bytes {
public:
    explicit Bytes(std::vector<std::uint8_t>& out)
        : m_out(out) {}
    void u8(std::size_t at, std::uint8_t value)
    {
        grow(at + 1);
        m_out[at] = value;
    }
    void u16(std::size_t at, std::uint16_t value)
    {
        u8(at, value & 0xFF);
        u8(at + 1, value >> 8);
    }
    void u32(std::size_t at, std::uint32_t value)
    {
        u16(at, value & 0xFFFF);
        u16(at + 2, value >> 16);
    }
    void u64(std::size_t at, std::uint64_t value)
    {
        u32(at, static_cast<std::uint32_t>(value));
        u32(at + 4, static_cast<std::uint32_t>(value >> 32));
    }
    void text(std::size_t at, const char* value)
    {
        for (std::size_t i = 0; value[i]; ++i)
            u8(at + i, value[i]);
    }
    void grow(std::size_t size)
    {
        if (m_out.size() < size)
            m_out.resize(size, 0);
    }

private:
    std::vector<std::uint8_t>& m_out;
};

// Rounds up to a multiple of alignment: 0xB4 with 0x200 gives 0x200, while 0 and exact multiples
// stay as they are.
std::uint32_t alignUp(std::uint32_t value, std::uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// The resource section: root (RT_VERSION) -> name 1 -> language 0x409 -> data entry -> VS_VERSIONINFO.
std::vector<std::uint8_t> resourceSection(std::uint32_t sectionRva, const PeVersion& version, PeDefect defect)
{
    std::vector<std::uint8_t> data;
    Bytes b(data);
    // A directory here is a 16-byte header plus one 8-byte entry, 24 bytes in all, which is why
    // the three levels sit at 0x00, 0x18 and 0x30 and the data entry at 0x48.
    const auto directory = [&](std::size_t at, std::uint32_t id, std::uint32_t target) {
        b.u16(at + 14, 1); // one id entry
        b.u32(at + 16, id);
        b.u32(at + 20, target);
    };
    // The high bit marks a target as another directory; without it the target is a data entry.
    // Both are offsets from the start of the section.
    constexpr std::uint32_t kSubdirectory = 0x80000000;
    directory(0x00, defect == PeDefect::NoVersionResource ? 3 : 16, kSubdirectory | 0x18);
    directory(0x18, 1, kSubdirectory | 0x30);
    // The looping variant targets offset 0, the root, so a reader that descends without a depth
    // limit would not finish.
    directory(0x30, 0x409, defect == PeDefect::LoopingTree ? kSubdirectory | 0x00 : 0x48);

    constexpr std::uint32_t kBlock = 0x58;
    // The 40 bytes are three 16-bit fields, the 15-character UTF-16 key with its terminator (38 so
    // far) and 2 bytes of padding; 52 is the size of VS_FIXEDFILEINFO.
    constexpr std::uint16_t kBlockLength = 40 + 52;
    // Unlike the directory targets, this is an RVA, hence the added sectionRva.
    b.u32(0x48, defect == PeDefect::DataPastEnd ? sectionRva + 0x100000 : sectionRva + kBlock);
    b.u32(0x4C, kBlockLength);

    b.u16(kBlock, defect == PeDefect::VersionBlockTooLong ? 0x7FFF : kBlockLength);
    b.u16(kBlock + 2, 52);
    b.u16(kBlock + 4, 0);
    const char* key = "VS_VERSION_INFO";
    for (std::size_t i = 0; key[i]; ++i)
        b.u16(kBlock + 6 + 2 * i, static_cast<std::uint8_t>(key[i]));
    const std::size_t fixed = kBlock + 40;
    b.u32(fixed, defect == PeDefect::BadFixedSignature ? 0 : 0xFEEF04BD);
    b.u32(fixed + 4, 0x00010000);
    const std::uint32_t ms = (std::uint32_t(version.major) << 16) | version.minor;
    const std::uint32_t ls = (std::uint32_t(version.patch) << 16) | version.build;
    b.u32(fixed + 8, ms);
    b.u32(fixed + 12, ls);
    b.u32(fixed + 16, ms);
    b.u32(fixed + 20, ls);
    b.u32(fixed + 24, 0x3F);
    b.u32(fixed + 32, 0x40004); // VOS_NT_WINDOWS32
    b.u32(fixed + 36, 1); // VFT_APP
    b.grow(fixed + 52);
    return data;
}

} // namespace

std::vector<std::uint8_t> makePeFile(const PeVersion& version, const PeOptions& options)
{
    std::vector<std::uint8_t> file;
    Bytes b(file);
    const bool plus = options.pe32Plus;
    const std::uint16_t optionalSize = plus ? 240 : 224;
    const bool withCode = options.codeBytes > 0;
    const std::uint16_t sections = withCode ? 2 : 1;

    b.text(0, "MZ");
    b.u32(0x3C, kPeOffset);
    b.text(kPeOffset, options.defect == PeDefect::NotPe ? "XX" : "PE");

    const std::size_t coff = kPeOffset + 4;
    b.u16(coff, plus ? 0x8664 : 0x14C);
    b.u16(coff + 2, sections);
    b.u16(coff + 16, optionalSize);
    b.u16(coff + 18, plus ? 0x0022 : 0x0102);

    const std::size_t optional = coff + 20;
    const std::size_t sectionTable = optional + optionalSize;
    const std::uint32_t headersSize = alignUp(static_cast<std::uint32_t>(sectionTable + 40 * sections), kFileAlignment);

    std::uint32_t rawAt = headersSize;
    std::uint32_t rva = kSectionAlignment;
    // Writes one 40-byte section header and moves rawAt and rva past the section, so calls must
    // follow file order and the positions must be read before the call. A size of 0x1500 takes
    // 0x1600 bytes in the file and 0x2000 in memory.
    const auto section = [&](int index, const char* name, std::uint32_t size, std::uint32_t characteristics) {
        const std::size_t at = sectionTable + 40 * index;
        b.text(at, name);
        b.u32(at + 8, size);
        b.u32(at + 12, rva);
        b.u32(at + 16, alignUp(size, kFileAlignment));
        b.u32(at + 20, rawAt);
        b.u32(at + 36, characteristics);
        const std::uint32_t placed = rva;
        rawAt += alignUp(size, kFileAlignment);
        rva += alignUp(size, kSectionAlignment);
        return placed;
    };

    std::uint32_t codeRaw = 0;
    if (withCode) {
        codeRaw = rawAt;
        section(0, ".text", static_cast<std::uint32_t>(options.codeBytes), 0x60000020);
    }
    const std::uint32_t resourceRaw = rawAt;
    const std::uint32_t resourceRva = rva;
    const std::vector<std::uint8_t> resources = resourceSection(resourceRva, version, options.defect);
    section(withCode ? 1 : 0, ".rsrc", static_cast<std::uint32_t>(resources.size()), 0x40000040);

    b.u16(optional, plus ? 0x20B : 0x10B);
    b.u32(optional + 4, static_cast<std::uint32_t>(options.codeBytes));
    b.u32(optional + 8, static_cast<std::uint32_t>(resources.size()));
    // PE32 has one more 32-bit field before the image base, and its base is 32 bits wide, so both
    // layouts meet again at offset 32.
    if (plus)
        b.u64(optional + 24, 0x140000000ULL);
    else
        b.u32(optional + 28, 0x400000);
    b.u32(optional + 32, kSectionAlignment);
    b.u32(optional + 36, kFileAlignment);
    b.u16(optional + 40, 6);
    b.u16(optional + 48, 6);
    // After the last section, rva is the aligned end of the image, which is what the image size
    // must be.
    b.u32(optional + 56, rva);
    b.u32(optional + 60, headersSize);
    b.u16(optional + 68, 2); // the GUI subsystem
    // Four stack and heap sizes are 8 bytes each in PE32+ and 4 in PE32, so the directory table
    // starts 16 bytes later there. Its entry count comes just before it, and entry 2 is the
    // resource directory.
    const std::size_t directories = optional + (plus ? 112 : 96);
    b.u32(directories - 4, 16);
    b.u32(directories + 2 * 8, resourceRva);
    b.u32(directories + 2 * 8 + 4, static_cast<std::uint32_t>(resources.size()));

    // memcpy does not grow the vector, so the full padded size must exist first.
    b.grow(rawAt);
    (void)codeRaw;
    std::memcpy(file.data() + resourceRaw, resources.data(), resources.size());

    // Has to come last, since any later write would grow the file again. The cut at optional + 40
    // leaves 128 bytes, without a section table.
    if (options.defect == PeDefect::TruncatedHeaders)
        file.resize(optional + 40);
    return file;
}

bool writePeFile(const std::string& hostPath, const PeVersion& version, const PeOptions& options)
{
    const std::vector<std::uint8_t> bytes = makePeFile(version, options);
    return writeFile(hostPath, std::string(bytes.begin(), bytes.end()));
}

} // namespace zel::test
