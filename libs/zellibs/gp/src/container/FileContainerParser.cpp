/*
 * Looks up items by id or name in the table-of-contents sections of one range of a container. The
 * section records are loaded on first use and kept until dropTocs(); the entries themselves are
 * read through the shared storage, whose position moves with each search. Parsers form a chain in
 * which each owns its child, and searching and listing are refused on a parser that has a child. A
 * found entry becomes a ContainerItem with an absolute position, which the storage then maps to a
 * part.
 */
#include "gp/FileContainerParser.h"

#include "container/ContainerFormat.h"
#include "gp/FileContainerStorage.h"

#include <algorithm>

namespace ZEL::GP {

using namespace container;

// What an entry must carry to match: an id, or a name compared exactly.
struct FileContainerParser::Match {
    // Selects which of the two other fields is compared; the unused one is left at 0 or empty.
    bool byId;
    std::uint32_t id;
    std::string name;
};

// FileContainerStorage passes its own address here while it is still being constructed, so the
// pointer is only stored and must not be used in this constructor.
FileContainerParser::FileContainerParser(FileContainerStorage* storage, const ContainerItem& item,
    std::uint64_t rangeOffset, std::uint64_t rangeLength,
    const std::string& componentText)
    : m_item(item)
    , m_rangeOffset(rangeOffset)
    , m_rangeLength(rangeLength)
    , m_componentText(componentText)
    , m_storage(storage)
{
}

FileContainerParser::~FileContainerParser() = default;

// Destroys the previous child; null just drops it. The back pointer needs no ownership because the
// parent owns the child.
void FileContainerParser::setChild(std::unique_ptr<FileContainerParser> child)
{
    m_child = std::move(child);
    if (m_child)
        m_child->m_parent = this;
}

// Gives this object itself when there is no child, so the result is not null.
const FileContainerParser* FileContainerParser::innermost() const
{
    const FileContainerParser* p = this;
    while (p->m_child)
        p = p->m_child.get();
    return p;
}

void FileContainerParser::dropTocs()
{
    m_tocs.clear();
    m_tocsLoaded = false;
}

// A failed load leaves m_tocsLoaded false, so the next search tries again.
bool FileContainerParser::loadTocs()
{
    m_tocs.clear();
    m_tocsLoaded = m_storage->getAvailableTocsFromRange(m_tocs, m_rangeOffset, m_rangeLength);
    return m_tocsLoaded;
}

// Tests the start, the data start and the data end of each section by seeking there. The position
// is left at the last place tried, so the caller has to restore it.
bool FileContainerParser::checkRanges()
{
    if (!m_tocsLoaded && !loadTocs())
        return false;
    const std::uint64_t entry = entrySize();
    for (const TocRecord& toc : m_tocs) {
        // The 2 stands for the section block and the closing entry after the counted ones. A
        // small-entry section at 0 with 3 entries has its data at 5 * 160 = 800, or at 824 with an
        // id index.
        std::uint64_t data = toc.sectionStart + (std::uint64_t(toc.count) + 2) * entry
            + (toc.hasIdIndex ? 8 * std::uint64_t(toc.count) : 0);
        for (std::uint64_t at : {toc.sectionStart, data, data + toc.dataLength}) {
            m_storage->seek(std::int64_t(at), SeekBegin);
            if (!m_storage->isUsable())
                return false;
        }
    }
    return true;
}

std::size_t FileContainerParser::entrySize() const
{
    // All sections of one container use the entry size of its first section.
    return m_tocs.empty() || m_tocs.front().entryKind != 1 ? kSmallEntry : kLargeEntry;
}

bool FileContainerParser::findItemById(std::uint32_t id, std::uint32_t version, ContainerItem& item)
{
    return findItem(Match{true, id, {}}, version, item);
}

bool FileContainerParser::findItemByName(const std::string& name, std::uint32_t version, ContainerItem& item)
{
    return findItem(Match{false, 0, name}, version, item);
}

// Searches the sections in order. A given version stops at the first match, while kAnyVersion goes
// through all sections for the highest one. The caller's item is changed only on success.
bool FileContainerParser::findItem(const Match& match, std::uint32_t version, ContainerItem& item)
{
    if (m_child || !m_storage->isOpen())
        return false;
    if (!m_tocsLoaded && !loadTocs())
        return false;
    const std::size_t entrySize = this->entrySize();
    ContainerItem best;
    bool found = false;
    bool exact = false;
    for (const TocRecord& toc : m_tocs) {
        if (!scanSection(toc, entrySize, match, version, best, found, exact))
            return false;
        if (exact)
            break;
    }
    if (!found)
        return false;
    std::int32_t part = 0;
    std::int64_t partStart = 0;
    // The entry exists but its data position lies in none of the parts, so the storage is put into
    // the error state instead of reporting a plain miss.
    if (!m_storage->locate(std::int64_t(best.position), part, partStart)) {
        m_storage->setState(StateError);
        return false;
    }
    best.partIndex = part;
    item = best;
    return true;
}

namespace {

// The item an entry describes; the offset of the entry after it ends its data (0: the data's end).
ContainerItem itemOf(const std::uint8_t* entry, const std::uint8_t* next, std::size_t entrySize, const TocRecord& toc,
    std::uint64_t dataStart)
{
    const std::uint64_t offset = u64At(entry);
    const std::uint64_t nextOffset = u64At(next);
    // With offsets 0 and 500, a closing offset of 0 and 900 data bytes, the two items get sizes
    // 500 and 900 - 500 = 400.
    const std::uint64_t end = nextOffset == 0 ? toc.dataLength : nextOffset;
    ContainerItem item;
    item.name = readFieldName(entry + kEntryNameOffset, entrySize - kEntryNameOffset);
    item.id = u32At(entry + 8);
    item.version = u32At(entry + 12);
    item.value1 = u64At(entry + 16);
    item.value2 = u64At(entry + 24);
    item.position = dataStart + offset;
    // An entry that ends before it starts is corrupt; a size of 0 makes it count as missing.
    item.size = end >= offset ? end - offset : 0;
    item.sectionStart = toc.sectionStart;
    return item;
}

// Reads entry k of a section (and the entry after it) through the storage.
bool readEntryPair(FileContainerStorage& storage, std::uint64_t firstEntry, std::size_t entrySize, std::uint64_t k,
    std::vector<std::uint8_t>& pair)
{
    // The second half is there even for the last entry, since a section holds count + 1 entries.
    pair.resize(2 * entrySize);
    storage.seek(std::int64_t(firstEntry + k * entrySize), SeekBegin);
    return storage.isUsable() && storage.read(pair.data(), pair.size()) == pair.size();
}

} // namespace

// False means a failed seek or read. A section without a match returns true and leaves best, found
// and exact as they were.
bool FileContainerParser::scanSection(const TocRecord& toc, std::size_t entrySize, const Match& match,
    std::uint32_t version, ContainerItem& best, bool& found, bool& exact)
{
    // A section is its block, the optional index, count + 1 entries, then the data. At 1000 with 3
    // small entries and an index, the entries start at 1000 + 160 + 24 = 1184 and the data at 1184
    // + 4 * 160 = 1824.
    const std::uint64_t indexBytes = toc.hasIdIndex ? 8 * std::uint64_t(toc.count) : 0;
    const std::uint64_t firstEntry = toc.sectionStart + entrySize + indexBytes;
    const std::uint64_t dataStart = firstEntry + (std::uint64_t(toc.count) + 1) * entrySize;

    auto consider = [&](const std::uint8_t* entry, const std::uint8_t* next) {
        std::uint32_t entryVersion = u32At(entry + 12);
        // kAnyVersion is the wildcard of a request, so an entry carrying it as its own version is
        // passed over.
        if (entryVersion == kAnyVersion)
            return;
        // Only a strictly higher version replaces the best one: of versions 2, 5 and 5 the first 5
        // is kept.
        if (version != kAnyVersion ? entryVersion != version : (found && entryVersion <= best.version))
            return;
        best = itemOf(entry, next, entrySize, toc, dataStart);
        found = true;
        exact = version != kAnyVersion;
    };

    std::vector<std::uint8_t> pair;
    if (match.byId && toc.hasIdIndex) {
        // An index value holds the id in its upper and the entry number in its lower 32 bits:
        // 0x0000000700000002 is id 7, entry 2. The binary search needs the values sorted by id.
        auto it = std::lower_bound(toc.idIndex.begin(), toc.idIndex.end(), match.id,
            [](std::uint64_t v, std::uint32_t id) { return std::uint32_t(v >> 32) < id; });
        if (it == toc.idIndex.end() || std::uint32_t(*it >> 32) != match.id)
            return true;
        std::uint32_t number = std::uint32_t(*it);
        // A number outside the section would lead the read into the data, so it counts as no
        // match.
        if (number >= toc.count)
            return true;
        if (!readEntryPair(*m_storage, firstEntry, entrySize, number, pair))
            return false;
        consider(pair.data(), pair.data() + entrySize);
        return true;
    }

    // Entries are read in batches; the batch carries one entry more for the end offset.
    constexpr std::uint64_t kBatch = 64;
    std::vector<std::uint8_t> batch;
    for (std::uint64_t k = 0; k < toc.count && !exact; k += kBatch) {
        std::uint64_t n = std::min<std::uint64_t>(kBatch, toc.count - k);
        // 150 entries are read as 64, 64 and 22, each time with one more behind them.
        batch.resize((n + 1) * entrySize);
        m_storage->seek(std::int64_t(firstEntry + k * entrySize), SeekBegin);
        if (!m_storage->isUsable() || m_storage->read(batch.data(), batch.size()) != batch.size())
            return false;
        for (std::uint64_t j = 0; j < n && !exact; ++j) {
            const std::uint8_t* entry = batch.data() + j * entrySize;
            bool hit = match.byId ? u32At(entry + 8) == match.id
                                  : readFieldName(entry + kEntryNameOffset, entrySize - kEntryNameOffset) == match.name;
            if (hit)
                consider(entry, entry + entrySize);
        }
    }
    return true;
}

// Appends to the vector without clearing it, and entries added before a read error stay there. The
// part index is not worked out here, unlike in findItem().
bool FileContainerParser::listItems(std::vector<ContainerItem>& items)
{
    if (m_child || !m_storage->isOpen())
        return false;
    if (!m_tocsLoaded && !loadTocs())
        return false;
    const std::size_t entrySize = this->entrySize();
    std::vector<std::uint8_t> pair;
    for (const TocRecord& toc : m_tocs) {
        const std::uint64_t indexBytes = toc.hasIdIndex ? 8 * std::uint64_t(toc.count) : 0;
        const std::uint64_t firstEntry = toc.sectionStart + entrySize + indexBytes;
        const std::uint64_t dataStart = firstEntry + (std::uint64_t(toc.count) + 1) * entrySize;
        for (std::uint64_t k = 0; k < toc.count; ++k) {
            if (!readEntryPair(*m_storage, firstEntry, entrySize, k, pair))
                return false;
            const std::uint8_t* entry = pair.data();
            if (u32At(entry + 12) == kAnyVersion)
                continue;
            items.push_back(itemOf(entry, entry + entrySize, entrySize, toc, dataStart));
        }
    }
    return true;
}

// On a match m_item becomes the found item; on a miss it keeps its old value. An item of size 0
// still gives false, through fillLocation().
bool FileContainerParser::selectItemById(std::uint32_t id, std::uint32_t version, ContainerLocation& location)
{
    if (m_child || !findItemById(id, version, m_item))
        return false;
    return m_storage->fillLocation(m_item, location);
}

bool FileContainerParser::selectItemByName(const std::string& name, std::uint32_t version,
    ContainerLocation& location)
{
    if (m_child || !findItemByName(name, version, m_item))
        return false;
    return m_storage->fillLocation(m_item, location);
}

bool FileContainerParser::parentSubPathText(std::string& text)
{
    return m_parent && m_parent->subPathText(text);
}

// Appends the names from the root down to this parser, each after a "<". Items a and b below a
// root named r give "<r<a<b".
bool FileContainerParser::subPathText(std::string& text)
{
    std::size_t before = text.size();
    std::string chain = "<" + m_item.name;
    for (const FileContainerParser* p = m_parent; p; p = p->m_parent)
        chain.insert(0, "<" + p->m_item.name);
    text += chain;
    return text.size() > before;
}

} // namespace ZEL::GP
