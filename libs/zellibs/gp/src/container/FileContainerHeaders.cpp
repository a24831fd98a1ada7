// Header blocks of a container: its name, its metadata and the part-information block.
#include "gp/FileContainerStorage.h"

#include "container/ContainerFormat.h"

#include <algorithm>

namespace ZEL::GP {

using namespace container;

namespace {

// Bytes other than the magic and the type stay zero, so callers fill in the value, length and skip
// they need. A skip of 0 means the next block follows directly.
FileContainerStorage::Block freshBlock(std::uint32_t type)
{
    FileContainerStorage::Block block(kHeaderSize, 0);
    std::copy(kHeaderMagic, kHeaderMagic + kMagicSize, block.begin());
    putU32(block.data() + kHeaderType, type);
    return block;
}

// The size is compared first because the two later tests read fixed offsets inside the block.
bool isBlockOfType(const FileContainerStorage::Block& block, std::uint32_t type)
{
    return block.size() == kHeaderSize && isHeaderBlock(block.data()) && u32At(block.data() + kHeaderType) == type;
}

} // namespace

// Walks the blocks from the file start until a read is short or the magic is missing, and rebuilds
// m_headerBlocks and m_headerFlags (1 name block, 2 part block, 4 other type). The position of the
// caller is put back at the end.
bool FileContainerStorage::readHeaders()
{
    m_headerBlocks.clear();
    m_headerFlags = 0;
    std::int64_t saved = tell();
    if (partCount() == 0)
        setPartCount(1);
    seek(std::int64_t(0), SeekBegin);
    Block block(kHeaderSize);
    while (read(block.data(), kHeaderSize) == kHeaderSize && isHeaderBlock(block.data())) {
        std::uint32_t type = u32At(block.data() + kHeaderType);
        if (type == kPartBlock) {
            m_headerBlocks.push_back(block);
            m_headerFlags |= 2;
            m_partValue = u32At(block.data() + kHeaderValue);
            std::uint32_t parts = u32At(block.data() + kHeaderLength);
            // The count can only grow here, and a value above the total size or 65536 is ignored,
            // so a damaged header cannot inflate the part list.
            if (parts > std::uint32_t(partCount()) && parts <= std::min<std::uint64_t>(totalSize(), 0x10000))
                setPartCount(std::int32_t(parts));
            // A part block has no data behind it, so the next block is read without a skip.
            continue;
        }
        if (type == kNameBlock) {
            m_headerBlocks.push_back(block);
            m_headerFlags |= 1;
            m_name = readFieldName(block.data() + kHeaderNameOffset, kHeaderNameSize);
        } else {
            m_headerFlags |= 4;
        }
        // Jumps over the data of the block: a name block at 0 with a skip of 1000 puts the next
        // read at 256 + 1000 = 1256.
        seek(std::int64_t(u32At(block.data() + kHeaderSkip)), SeekCurrent);
    }
    restorePosition(saved);
    return true;
}

// Writes the part block behind the name blocks and their data, and the new name if one is given. A
// read-only container only gets its headers read again and reports success.
bool FileContainerStorage::writeHeaders(std::int64_t value, const std::string* name)
{
    readHeaders();
    if (!isWritable())
        return true;
    std::int64_t saved = tell();
    bool written = true;
    std::uint64_t end = 0;
    for (Block& block : m_headerBlocks) {
        if (!isBlockOfType(block, kNameBlock))
            continue;
        if (name) {
            writeFieldName(block.data() + kHeaderNameOffset, kHeaderNameSize, *name);
            seek(std::int64_t(0), SeekBegin);
            written = write(block.data(), kHeaderSize) == kHeaderSize && written;
            m_name = *name;
        }
        end += kHeaderSize + u32At(block.data() + kHeaderSkip);
    }
    // -1 keeps the part value that readHeaders() has just taken from the file.
    std::uint32_t stored = value == -1 ? m_partValue : std::uint32_t(value);
    Block partBlock = freshBlock(kPartBlock);
    putU32(partBlock.data() + kHeaderValue, stored);
    putU32(partBlock.data() + kHeaderLength, std::uint32_t(std::max(partCount(), 1)));
    seek(std::int64_t(end), SeekBegin);
    written = write(partBlock.data(), kHeaderSize) == kHeaderSize && written;
    // The cached list follows what was written, so it holds the new part block without another
    // read.
    auto old = std::find_if(m_headerBlocks.begin(), m_headerBlocks.end(),
        [](const Block& b) { return isBlockOfType(b, kPartBlock); });
    if (old != m_headerBlocks.end())
        *old = partBlock;
    else
        m_headerBlocks.push_back(partBlock);
    m_partValue = stored;
    flush();
    restorePosition(saved);
    return written;
}

// An empty name also stands for "not read yet", so a container without a stored name reads its
// headers at each call.
std::string FileContainerStorage::name()
{
    if (m_name.empty())
        readHeaders();
    return m_name;
}

bool FileContainerStorage::setName(const std::string& text)
{
    return writeHeaders(-1, &text);
}

// Reads the metadata at the file start, and refuses while an item is selected unless the selection
// is to be ignored. A stored length of 0 succeeds with an empty vector.
bool FileContainerStorage::readMetadata(std::vector<std::uint8_t>& bytes, bool ignoreSelection)
{
    if (child() && !ignoreSelection)
        return false;
    seek(std::int64_t(0), SeekBegin);
    Block block(kHeaderSize);
    if (read(block.data(), kHeaderSize) != kHeaderSize || !isBlockOfType(block, kNameBlock))
        return false;
    std::uint64_t length = u32At(block.data() + kHeaderLength);
    bytes.clear();
    if (length == 0)
        return true;
    // A length beyond the file is corrupt; checked before the buffer is sized.
    if (length > totalSize() - kHeaderSize)
        return false;
    bytes.resize(length);
    seek(std::int64_t(kHeaderSize), SeekBegin);
    return read(bytes.data(), length) == length;
}

bool FileContainerStorage::writeMetadata(const std::vector<std::uint8_t>& bytes, bool atFileStart)
{
    if (!isOpen())
        return false;
    std::uint64_t at = child() && !atFileStart ? innermost()->rangeOffset() : 0;
    seek(std::int64_t(at), SeekBegin);
    Block old(kHeaderSize);
    bool hadNameBlock = read(old.data(), kHeaderSize) == kHeaderSize && isBlockOfType(old, kNameBlock);
    // Existing metadata can only be replaced by the same number of bytes, because other blocks
    // follow it at fixed distances: 800 bytes over 1000 are refused.
    if (hadNameBlock && u32At(old.data() + kHeaderSkip) != bytes.size())
        return false;
    Block block = freshBlock(kNameBlock);
    // The container's name lives in this block; rewriting the metadata must not lose it.
    if (hadNameBlock)
        std::copy_n(old.begin() + kHeaderNameOffset, kHeaderNameSize, block.begin() + kHeaderNameOffset);
    putU32(block.data() + kHeaderLength, std::uint32_t(bytes.size()));
    putU32(block.data() + kHeaderSkip, std::uint32_t(bytes.size()));
    // Reading the old block moved the position, so it is set back before writing.
    seek(std::int64_t(at), SeekBegin);
    bool written = write(block.data(), kHeaderSize) == kHeaderSize;
    flush();
    if (!bytes.empty())
        written = write(bytes.data(), bytes.size()) == bytes.size() && written;
    // Runs after the name block is in the file, because writeHeaders() reads the headers again and
    // places the part block by that block's skip.
    written = writeHeaders(-1, nullptr) && written;
    // With 1000 bytes written at 0 the position is 1256, where the part block now lies; this step
    // moves past it to 1512.
    if (m_headerFlags & 2)
        seek(std::int64_t(kHeaderSize), SeekCurrent);
    flush();
    return written;
}

} // namespace ZEL::GP
