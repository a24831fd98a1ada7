// Reading the tables of contents of a range and selecting a content by its sub-path.
#include "gp/FileContainerStorage.h"

#include "container/ContainerFormat.h"

#include <algorithm>

namespace ZEL::GP {

using namespace container;

// Appends to records what scanTocs finds and puts the stream position back afterwards, on success
// and on failure. After a false return, records may still hold the sections read before the scan
// stopped, so a caller must not take it as empty. A storage that is not open is refused without
// setting m_state.
bool FileContainerStorage::getAvailableTocsFromRange(std::vector<TocRecord>& records, std::uint64_t offset,
    std::uint64_t length)
{
    if (!isOpen())
        return false;
    std::int64_t saved = std::max<std::int64_t>(tell(), 0);
    const std::uint64_t limit = std::uint64_t(kUnlimited);
    // The end is clamped to the limit so that offset + length cannot wrap: offset 100 with length
    // 50 ends at 150, while a huge length ends at the limit. The first comparison must stay first,
    // since limit - offset would wrap for an offset above the limit.
    const std::uint64_t end = offset > limit || length > limit - offset ? limit : offset + length;
    const char* reason = nullptr;
    bool found = scanTocs(records, offset, end, reason);
    if (!found) {
        // A false without a reason still sets the error state, but leaves m_lastError as it was.
        m_state = StateError;
        if (reason)
            m_lastError = std::string("Error: getAvailableTocsFromRange failed (") + reason
                + "), range offset = " + std::to_string(offset) + ", length = " + std::to_string(length);
    }
    restorePosition(saved);
    return found;
}

// Works in two phases: it skips the run of header blocks at offset, then walks the sections one
// after another. A section is its own block, an optional index of 8 bytes per item, count + 1
// entries and the data. Reason stays null on some false returns, for example when the headers
// reach the end of the range.
bool FileContainerStorage::scanTocs(std::vector<TocRecord>& records, std::uint64_t offset, std::uint64_t end,
    const char*& reason)
{
    seek(std::int64_t(offset), SeekBegin);
    if (!isUsable()) {
        reason = "stream error";
        return false;
    }
    Block block(kHeaderSize);
    std::int64_t blockStart = tell();
    std::uint64_t got = read(block.data(), kHeaderSize);
    if (got == 0) {
        reason = "stream read error";
        return false;
    }
    while (got == kHeaderSize && isHeaderBlock(block.data())) {
        // The skip distance counts from the end of the header block just read, hence the relative
        // seek.
        seek(std::int64_t(u32At(block.data() + kHeaderSkip)), SeekCurrent);
        if (!isUsable()) {
            reason = "stream seek error";
            return false;
        }
        blockStart = tell();
        if (std::uint64_t(blockStart) >= end)
            return false;
        got = read(block.data(), kHeaderSize);
    }
    // Nothing left after the headers is a valid container without sections, not an error.
    if (got == 0)
        return isUsable();
    // Step back over the block that was not a header block: a section may start there.
    seek(blockStart, SeekBegin);
    if (!isUsable()) {
        reason = "stream seek error";
        return false;
    }
    // The buffer fits the larger entry, but only the smaller size is read at first, because those
    // bytes tell which size is in use. That size then holds for the rest of the scan.
    Block section(kLargeEntry);
    if (read(section.data(), kSmallEntry) < kSmallEntry)
        return true;
    const std::size_t entrySize = entrySizeOf(section.data());
    if (entrySize == kLargeEntry && read(section.data() + kSmallEntry, kLargeEntry - kSmallEntry) < kLargeEntry - kSmallEntry)
        return true;
    const std::uint64_t fileSize = totalSize();
    for (;;) {
        if (!isSectionBlock(section.data())) {
            reason = "stream read marker error";
            return false;
        }
        TocRecord record;
        const std::uint64_t at = std::uint64_t(tell());
        // The position is already past the section block, so its size is taken off again.
        record.sectionStart = at - entrySize;
        record.count = u32At(section.data() + kSectionCount);
        record.dataLength = u64At(section.data() + kSectionDataLength);
        record.entryKind = u32At(section.data());
        record.hasIdIndex = (u32At(section.data() + kSectionFlags) & 1) != 0;
        const std::uint64_t left = fileSize > at ? fileSize - at : 0;
        std::uint64_t indexBytes = record.hasIdIndex ? 8 * std::uint64_t(record.count) : 0;
        // Counts from the file are checked against its size before anything is allocated or skipped.
        if (indexBytes > left) {
            reason = "stream read mapping error";
            return false;
        }
        if (record.hasIdIndex) {
            std::vector<std::uint8_t> raw(indexBytes);
            if (read(raw.data(), indexBytes) < indexBytes) {
                reason = "stream read mapping error";
                return false;
            }
            record.idIndex.resize(record.count);
            for (std::uint32_t i = 0; i < record.count; ++i)
                record.idIndex[i] = u64At(raw.data() + 8 * i);
        }
        // Stored before the entries and data are checked, so a section that overruns the file is
        // in records even though the scan then fails.
        records.push_back(std::move(record));
        const TocRecord& added = records.back();
        const std::uint64_t entries = (std::uint64_t(added.count) + 1) * entrySize;
        // Each subtraction relies on the check before it: the index is known to fit in left, and
        // the entries are compared before they are subtracted. With count 3 and an index, 24 bytes
        // and four entries must fit before the data is considered.
        if (entries > left - indexBytes || added.dataLength > left - indexBytes - entries) {
            reason = "stream seek data error";
            return false;
        }
        seek(std::int64_t(entries + added.dataLength), SeekCurrent);
        if (!isUsable()) {
            reason = "stream seek data error";
            return false;
        }
        // A section that starts inside the range counts in full, even if its data runs past the
        // end.
        if (std::uint64_t(tell()) >= end)
            return true;
        got = read(section.data(), entrySize);
        if (!isUsable()) {
            reason = "stream read data error";
            return false;
        }
        if (std::uint64_t(tell()) > end) {
            reason = "stream read outside range error";
            return false;
        }
        if (got < entrySize)
            return true;
    }
}

void FileContainerStorage::clearSelection()
{
    setChild(nullptr);
    m_subPath.clear();
}

// Builds a chain of nested parsers, one for each component: "<name" selects by name, "<<id>" by
// number. In "<a<<12>" the first pass takes "<a" and moves i to 2, the second takes "<<12>" and
// moves i to 7, the end of the text.
bool FileContainerStorage::openContentFromSubpath(const std::string& text, std::uint32_t version)
{
    setChild(nullptr);
    // Drops the children built so far, so that a failure leaves no partly resolved selection.
    auto fail = [&](const char* what) {
        m_lastError = "Error: openContentFromSubpath failed (" + text + " - " + what + ").";
        setChild(nullptr);
        return false;
    };
    FileContainerParser* current = this;
    std::size_t i = 0;
    while (i < text.size() && text[i] == '<') {
        ContainerItem item;
        std::string component;
        if (i + 1 < text.size() && text[i + 1] == '<') {
            std::size_t close = text.find('>', i + 2);
            if (close == std::string::npos)
                return fail("malformed/no id sep");
            std::string digits = text.substr(i + 2, close - i - 2);
            // Ten digits at most keep stoull from throwing; 4294967296 passes this test and is
            // refused by the 32-bit check below.
            bool number = !digits.empty() && digits.size() <= 10
                && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
            std::uint64_t id = number ? std::stoull(digits) : 0;
            if (!number || id > 0xFFFFFFFFull)
                return fail("malformed/no id");
            if (!current->findItemById(std::uint32_t(id), version, item) || item.size == 0)
                return fail("error/id not found");
            component = text.substr(i, close + 1 - i);
            i = close + 1;
        } else {
            std::size_t next = text.find('<', i + 1);
            if (next == std::string::npos)
                next = text.size();
            if (!current->findItemByName(text.substr(i + 1, next - i - 1), version, item) || item.size == 0)
                return fail("error/name not found");
            component = text.substr(i, next - i);
            i = next;
        }
        auto child = std::make_unique<FileContainerParser>(this, item, item.position, item.size, component);
        // Taken before the move, which leaves child empty; the next component is looked up in this
        // parser.
        FileContainerParser* raw = child.get();
        current->setChild(std::move(child));
        current = raw;
    }
    if (!this->child())
        return fail("error/no valid subpath");
    return true;
}

} // namespace ZEL::GP
