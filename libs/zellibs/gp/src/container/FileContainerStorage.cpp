/*
 * Presents a container spread over one or more part files as one run of bytes, and is itself the
 * root parser of that content. open() inspects the headers first, then fixes the names and the
 * part count, checks the section ranges, opens part 0 and at last follows the sub-path. Part files
 * are named from the folder, base name and extension that setPath() splits off. locate() maps an
 * absolute position to a part, and openPart() opens the file behind it. A failure after the names
 * are set goes through failOpen(), which closes everything and keeps the message.
 */
#include "gp/FileContainerStorage.h"

#include "container/ContainerFormat.h"

#include "oslayer/Files.h"

#include <algorithm>
#include <charconv>

namespace ZEL::GP {

using namespace container;

namespace {

ContainerItem rootItem()
{
    ContainerItem item;
    item.name = FileContainerParser::kRootName;
    return item;
}

// Replaces the first {0} and the first {1}; a text without one of them is left as it is there.
std::string withPath(std::string text, const std::string& path, const std::string& subPath)
{
    for (auto [key, value] : {std::pair<const char*, const std::string*>{"{0}", &path}, {"{1}", &subPath}}) {
        auto at = text.find(key);
        if (at != std::string::npos)
            text.replace(at, 3, *value);
    }
    return text;
}

} // namespace

// The root covers the file from position 0 without a limit, so the parser methods work on the
// whole container until a child is set.
FileContainerStorage::FileContainerStorage()
    : FileContainerParser(this, rootItem(), 0, MultiPartStorage::kUnlimited, std::string())
{
}

FileContainerStorage::~FileContainerStorage() { close(); }

// "C:\data\pack.bin" gives the folder "C:\data\", the base "pack" and the extension "bin". A name
// like ".bin" has an empty base, which open() refuses.
void FileContainerStorage::setPath(const std::string& text)
{
    auto slash = text.rfind('\\');
    m_folder = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    std::string file = text.substr(m_folder.size());
    auto dot = file.rfind('.');
    m_baseName = file.substr(0, dot);
    m_extension = dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

bool FileContainerStorage::failOpen(const std::string& text)
{
    // Built before close(), which clears the folder, the names and the sub-path used in it.
    std::string error = withPath(text, m_folder + partFileName(0), m_subPath);
    close();
    m_lastError = error;
    return false;
}

bool FileContainerStorage::open(const Path& path, std::int32_t flags, std::int32_t, std::uint64_t maxPartSize)
{
    if (isOpen())
        close();
    const bool writable = (flags & OpenWrite) != 0;
    if (writable)
        setMaxPartSize(maxPartSize);
    std::vector<Block> blocks;
    const bool container = isContainerFile(path, &blocks);
    Path plain = path;
    // With a sub-path, exists() and size() would answer for the item inside; here the container
    // file itself is meant.
    plain.subPath.clear();
    if (!container && !writable && !plain.exists()) {
        m_lastError = withPath("Error: open failed (new file: {0}, subpath: {1}).", path.fullText, path.subPath);
        m_folder.clear();
        m_baseName.clear();
        m_extension.clear();
        return false;
    }
    // Reading is added to a write mode too, because the headers are read back before they are
    // written.
    m_mode = flags | OpenRead;
    m_state = StateOk;
    setPath(path.fullText);
    m_subPath = path.subPath;
    m_fileType = path.fileType ? path.fileType : FileType::byIndex(0);
    const char* kind = container ? "existing file" : "new file";
    std::int32_t parts = 1;
    if (container) {
        m_headerBlocks = blocks;
        auto partBlock = std::find_if(blocks.begin(), blocks.end(),
            [](const Block& b) { return u32At(b.data() + kHeaderType) == kPartBlock; });
        // A part count no file of this size could hold is corrupt; it must not size the slot list.
        if (partBlock != blocks.end())
            parts = std::int32_t(std::clamp<std::uint64_t>(u32At(partBlock->data() + kHeaderLength), 1,
                std::min<std::uint64_t>(plain.size(), 0x10000)));
    }
    // A stored count of 0 has become 1 by now, and 70000 in a file of 5000 bytes has become 5000.
    setPartCount(parts);
    if (m_baseName.empty())
        return failOpen(std::string("Error: open failed - integrity check (") + kind + ": {0}).");
    if (container) {
        // checkRanges() seeks through the sections, so the position is kept around it.
        std::int64_t saved = tell();
        bool sound = checkRanges();
        restorePosition(saved);
        if (!sound)
            return failOpen("Error: open failed - integrity check (existing file: {0}).");
    }
    if (!openPart(0))
        return failOpen(std::string("Error: open failed - open part (") + kind + ": {0}).");
    // Opening a writable part also reads and writes headers, which may change the state; the
    // sub-path is followed from StateOk.
    m_state = StateOk;
    if (!m_subPath.empty() && !openContentFromSubpath(m_subPath, kAnyVersion))
        return failOpen(std::string("Error: open failed - open subpath (") + kind + ": {0}, subpath: {1}).");
    return true;
}

// Drops what belongs to the opened file, including the listing of its folder, so the object can be
// opened again with another path.
void FileContainerStorage::close()
{
    dropTocs();
    m_headerBlocks.clear();
    m_headerFlags = 0;
    m_partValue = 0;
    m_name.clear();
    setChild(nullptr);
    m_folder.clear();
    m_baseName.clear();
    m_extension.clear();
    m_subPath.clear();
    m_fileType = nullptr;
    m_partFolder.reset();
    MultiPartStorage::close();
}

// Reaches only the current part, and does nothing if that part is not open.
void FileContainerStorage::flush()
{
    if (FileStorage* part = slot(m_current)) {
        part->flush();
        m_dirty = true;
    }
}

std::string FileContainerStorage::partFileName(std::int32_t i) const
{
    std::string name;
    partFileName(i, name);
    return name;
}

// For "pack.bin" part 0 is "pack.bin" and part 1 is "pack.part1", without the extension. The
// result is empty while the container is closed.
void FileContainerStorage::partFileName(std::int32_t i, std::string& out) const
{
    out.clear();
    if (!isOpen())
        return;
    out.append(m_baseName);
    if (i == 0) {
        if (!m_extension.empty())
            out.append(1, '.').append(m_extension);
        return;
    }
    // 12 characters hold any 32-bit number with its sign, so the conversion result needs no check.
    char digits[12];
    const auto written = std::to_chars(digits, digits + sizeof digits, i);
    out.append(".part").append(digits, written.ptr);
}

std::string FileContainerStorage::partPath(std::int32_t i) const
{
    return isOpen() ? m_folder + partFileName(i) : std::string();
}

// A part that is already open is a success. Numbers from partCount() on are accepted only for
// writing, where they start a new part.
bool FileContainerStorage::openPart(std::int32_t i)
{
    if (!isOpen() || i < 0)
        return false;
    if (slot(i))
        return true;
    if (i >= partCount() && !isWritable())
        return false;
    Path path(partPath(i));
    path.setFileType(i == 0 ? m_fileType : FileType::byIndex(0));
    auto part = std::make_unique<FileStorage>();
    if (!part->open(path, isWritable() ? OpenUpdate : OpenRead, m_lockKind))
        return false;
    // An empty part has nothing to read, so a read-only open refuses it.
    if (!isWritable() && part->size() == 0)
        return false;
    // Stored before the headers are written, because writeHeaders() reads and writes through the
    // opened parts.
    storePart(i, std::move(part));
    return isWritable() ? writeHeaders(-1, nullptr) : true;
}

std::uint64_t FileContainerStorage::partFileSize(std::int32_t i)
{
    // An open part knows its file's size (asked again while writable); others are asked on disk,
    // as Path::size would, but without finding the host path anew for every question: the total
    // size of a set with many parts asks every part.
    if (FileStorage* part = slot(i))
        return part->size();
    if (i < 0 || !isOpen())
        return 0;
    // Created at the first question and kept until close(), so later parts use the same listing.
    if (!m_partFolder)
        m_partFolder = std::make_unique<zel::os::FolderEntries>(m_folder);
    partFileName(i, m_partName);
    if (!m_partFolder->hostPath(m_partName, m_partHost))
        return 0;
    return zel::os::hostFileSize(m_partHost).value_or(0);
}

std::uint64_t FileContainerStorage::partSize(std::int32_t i)
{
    return isOpen() ? partFileSize(i) : 0;
}

// While writing, each part counts as full size and one part past the last is allowed: with a limit
// of 1000 and 2 parts, position 2500 is part 2 starting at 2000, and 3000 fails. While reading,
// the real sizes count: with parts of 1000 and 400, position 1200 is part 1 starting at 1000.
bool FileContainerStorage::locate(std::int64_t position, std::int32_t& part, std::int64_t& partStart)
{
    if (!isOpen() || position < 0)
        return false;
    const auto pos = std::uint64_t(position);
    std::uint64_t start = 0;
    for (std::int32_t i = 0; i < partCount() || (isWritable() && i == partCount()); ++i) {
        std::uint64_t size = isWritable() ? maxPartSize() : partFileSize(i);
        // A missing or empty part ends the search, since the positions behind it cannot be placed.
        if (size == 0)
            return false;
        if (pos < start + size) {
            part = i;
            partStart = std::int64_t(start);
            return true;
        }
        start += size;
    }
    return false;
}

// Needs an item whose partIndex findItem() has set. The result is false for size 0, which stands
// for a missing item.
bool FileContainerStorage::fillLocation(const ContainerItem& item, ContainerLocation& location)
{
    location.partIndex = item.partIndex;
    location.position = item.position;
    location.size = item.size;
    location.positionInPart = item.position - partOffset(item.partIndex);
    location.lengthInPart = std::min(item.size, partSize(item.partIndex));
    return item.size != 0;
}

// Splits the request into pieces whose size fits 32 bits: 5000000000 bytes are read as 4294967295
// and 705032705. A short piece ends the loop and the bytes read so far are returned.
std::uint64_t FileContainerStorage::readLarge(void* buffer, std::uint64_t n)
{
    constexpr std::uint64_t kPiece = 0xFFFFFFFFull;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint64_t total = 0;
    while (total < n) {
        std::uint64_t piece = std::min(kPiece, n - total);
        std::uint64_t got = read(out + total, piece);
        total += got;
        if (got < piece)
            break;
    }
    return total;
}

// Returns n or 0: a short piece gives 0 even if earlier pieces have already been written.
std::uint64_t FileContainerStorage::writeLarge(const void* buffer, std::uint64_t n)
{
    constexpr std::uint64_t kPiece = 0xFFFFFFFFull;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::uint64_t total = 0;
    while (total < n) {
        std::uint64_t piece = std::min(kPiece, n - total);
        if (write(in + total, piece) < piece)
            return 0;
        total += piece;
    }
    return total;
}

// Accepts a file that starts with a header block or directly with a section block. It uses a
// storage of its own, so open() can call it before any member is set. Without a list to fill, the
// first header block settles the answer.
bool FileContainerStorage::isContainerFile(const Path& path, std::vector<Block>* headerBlocks)
{
    Path plain = path;
    plain.subPath.clear();
    FileStorage file;
    if (!file.open(plain, OpenRead, LockNone))
        return false;
    Block block(kHeaderSize);
    bool any = false;
    std::int64_t blockStart = file.tell();
    std::uint64_t got;
    while ((got = file.read(block.data(), kHeaderSize)) == kHeaderSize && isHeaderBlock(block.data())) {
        if (!headerBlocks)
            return true;
        headerBlocks->push_back(block);
        any = true;
        file.seek(std::int64_t(u32At(block.data() + kHeaderSkip)), SeekCurrent);
        blockStart = file.tell();
    }
    if (any)
        return true;
    // The failed header test has moved the position, so the same bytes are read again as a
    // section.
    file.seek(blockStart, SeekBegin);
    Block section(kLargeEntry);
    // The small size is read first because its first value tells whether the block is larger, and
    // a short file may hold no 640 bytes.
    if (file.read(section.data(), kSmallEntry) != kSmallEntry)
        return false;
    std::size_t entrySize = entrySizeOf(section.data());
    if (entrySize == kLargeEntry && file.read(section.data() + kSmallEntry, kLargeEntry - kSmallEntry) != kLargeEntry - kSmallEntry)
        return false;
    return isSectionBlock(section.data());
}

// A negative saved position becomes 0. If the state was closed or error before the seek, it ends
// as StateError, so a seek that works cannot hide an earlier failure.
bool FileContainerStorage::restorePosition(std::int64_t saved)
{
    std::int32_t before = m_state;
    seek(std::max<std::int64_t>(saved, 0), SeekBegin);
    if (before == StateClosed || before == StateError)
        m_state = StateError;
    return isUsable();
}

} // namespace ZEL::GP
