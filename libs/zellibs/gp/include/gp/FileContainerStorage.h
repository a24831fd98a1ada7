#pragma once

#include "gp/FileContainerParser.h"
#include "gp/FileStorage.h"
#include "gp/MultiPartStorage.h"
#include "gp/Path.h"

#include <memory>
#include <string>
#include <vector>

namespace zel::os {
class FolderEntries;
} // namespace zel::os

namespace ZEL::GP {

// A container file (metadata, named and numbered items, optionally split over part files) as one
// storage and as the root parser of its tables of contents. Diagnostics of failed operations are
// kept in lastError(). Tables of contents are read, never written.
class FileContainerStorage : public MultiPartStorage<FileStorage>, public FileContainerParser {
public:
    using Block = std::vector<std::uint8_t>;

    FileContainerStorage();
    ~FileContainerStorage() override;

    bool isOpen() const override { return !m_baseName.empty(); }

    // Flags with the writable bit make the container writable (mode 3), else mode 1. The path's
    // container sub-path selects a content. A plain file opens as a one-part storage.
    bool open(const Path& path, std::int32_t flags, std::int32_t ignored = 0,
        std::uint64_t maxPartSize = kUnlimited);
    void close() override;
    void flush() override;

    bool openPart(std::int32_t i) override;
    bool locate(std::int64_t position, std::int32_t& part, std::int64_t& partStart) override;
    std::uint64_t partSize(std::int32_t i) override;

    std::uint64_t readLarge(void* buffer, std::uint64_t n);
    std::uint64_t writeLarge(const void* buffer, std::uint64_t n);
    // File name of part i ("B.X" or "B" for part 0, "B.part<i>" after it); empty when not open.
    std::string partFileName(std::int32_t i) const;
    // The same into a buffer the caller keeps (a set of many parts names every part in turn).
    void partFileName(std::int32_t i, std::string& out) const;
    std::string partPath(std::int32_t i) const;
    bool fillLocation(const ContainerItem& item, ContainerLocation& location);

    std::string name();
    bool setName(const std::string& text);
    bool readMetadata(std::vector<std::uint8_t>& bytes, bool ignoreSelection);
    bool writeMetadata(const std::vector<std::uint8_t>& bytes, bool atFileStart);
    // Copies the selected content into a file below the target folder (else the container's folder).
    bool extractContent(Path& outPath, const Path& target, const std::string& fileName);

    bool getAvailableTocsFromRange(std::vector<TocRecord>& records, std::uint64_t offset, std::uint64_t length);
    bool openContentFromSubpath(const std::string& text, std::uint32_t version);
    void clearSelection();

    static bool isContainerFile(const Path& path, std::vector<Block>* headerBlocks);

    bool readHeaders();
    bool writeHeaders(std::int64_t value, const std::string* name);

    void setLockKind(std::int32_t lock) { m_lockKind = lock; }
    std::int32_t lockKind() const { return m_lockKind; }
    const std::string& lastError() const { return m_lastError; }
    const std::vector<Block>& headerBlocks() const { return m_headerBlocks; }

private:
    void setPath(const std::string& text);
    bool failOpen(const std::string& text);
    bool restorePosition(std::int64_t saved);
    bool scanTocs(std::vector<TocRecord>& records, std::uint64_t offset, std::uint64_t end, const char*& reason);
    std::uint64_t partFileSize(std::int32_t i);

    std::string m_folder;
    std::string m_baseName;
    std::string m_extension;
    std::string m_subPath;
    FileType* m_fileType = nullptr;
    std::uint32_t m_partValue = 0;
    std::string m_name;
    std::uint32_t m_headerFlags = 0;
    std::int32_t m_lockKind = LockNone;
    std::string m_lastError;
    // The part files' folder, converted to its host path once per open; the parts' sizes are still
    // asked from the disk each time.
    std::unique_ptr<zel::os::FolderEntries> m_partFolder;
    std::string m_partName; // a buffer for the file name of one part
    std::string m_partHost; // a buffer for the host path of one part
};

} // namespace ZEL::GP
