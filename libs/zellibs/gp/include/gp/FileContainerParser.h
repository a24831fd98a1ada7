#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZEL::GP {

class FileContainerStorage;

// One table-of-contents section of a container.
struct TocRecord {
    std::uint64_t sectionStart = 0;
    std::uint32_t count = 0;
    std::uint64_t dataLength = 0;
    std::vector<std::uint64_t> idIndex; // low 32 bits entry number, high 32 bits item id
    bool hasIdIndex = false;
    std::uint32_t entryKind = 0;
};

// An item found in a table of contents; position is absolute over all parts.
struct ContainerItem {
    std::string name;
    std::uint32_t id = 0;
    std::uint32_t version = 0;
    std::uint64_t value1 = 0;
    std::uint64_t value2 = 0;
    std::int32_t partIndex = 0;
    std::uint64_t position = 0;
    std::uint64_t size = 0;
    std::uint64_t sectionStart = 0;
};

// Where an item lies in the part files.
struct ContainerLocation {
    std::int32_t partIndex = 0;
    std::uint64_t lengthInPart = 0;
    std::uint64_t positionInPart = 0;
    std::uint64_t position = 0;
    std::uint64_t size = 0;
};

constexpr std::uint32_t kAnyVersion = 0xFFFFFFFFu;

// Reads the tables of contents of one content of a container: the whole file for the root, an
// item's data for a child. Each selected sub-content gets a parser of its own, chained below.
class FileContainerParser {
public:
    static constexpr const char* kRootName = "/\\/\\";

    FileContainerParser(FileContainerStorage* storage, const ContainerItem& item, std::uint64_t rangeOffset,
        std::uint64_t rangeLength, const std::string& componentText);
    virtual ~FileContainerParser();
    FileContainerParser(const FileContainerParser&) = delete;
    FileContainerParser& operator=(const FileContainerParser&) = delete;

    virtual bool loadTocs();
    virtual bool findItemById(std::uint32_t id, std::uint32_t version, ContainerItem& item);
    virtual bool findItemByName(const std::string& name, std::uint32_t version, ContainerItem& item);
    virtual bool selectItemById(std::uint32_t id, std::uint32_t version, ContainerLocation& location);
    virtual bool selectItemByName(const std::string& name, std::uint32_t version, ContainerLocation& location);
    // Every item of this content's tables of contents, section by section in entry order (entries
    // marked as any-version are no items). False when the tables or an entry block cannot be read;
    // the items read before stay in the list.
    bool listItems(std::vector<ContainerItem>& items);
    virtual bool parentSubPathText(std::string& text);
    virtual bool subPathText(std::string& text);

    // Deletes the old child, stores the new one and becomes its parent.
    void setChild(std::unique_ptr<FileContainerParser> child);
    FileContainerParser* child() const { return m_child.get(); }
    FileContainerParser* parent() const { return m_parent; }
    // The innermost selected content (this parser when nothing is selected below it).
    const FileContainerParser* innermost() const;

    const ContainerItem& item() const { return m_item; }
    std::uint64_t rangeOffset() const { return m_rangeOffset; }
    std::uint64_t rangeLength() const { return m_rangeLength; }
    const std::vector<TocRecord>& tocs() const { return m_tocs; }

protected:
    // Every section seeks cleanly to its start, its data area and the end of that area.
    bool checkRanges();
    void dropTocs();
    std::size_t entrySize() const;

    std::vector<TocRecord> m_tocs;
    bool m_tocsLoaded = false;
    std::vector<std::vector<std::uint8_t>> m_headerBlocks;
    ContainerItem m_item;
    std::uint64_t m_rangeOffset = 0;
    std::uint64_t m_rangeLength = 0;
    std::string m_componentText;

private:
    struct Match;
    bool findItem(const Match& match, std::uint32_t version, ContainerItem& item);
    bool scanSection(const TocRecord& toc, std::size_t entrySize, const Match& match, std::uint32_t version,
        ContainerItem& best, bool& found, bool& exact);

    FileContainerStorage* m_storage;
    FileContainerParser* m_parent = nullptr;
    std::unique_ptr<FileContainerParser> m_child;
};

} // namespace ZEL::GP
