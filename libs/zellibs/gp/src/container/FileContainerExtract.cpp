// Copying the selected content of a container into a file of its own.
#include "gp/FileContainerStorage.h"

#include <algorithm>

namespace ZEL::GP {

namespace {

// A stored name becomes a file name only when it cannot leave the target folder or name a stream.
bool isPlainName(const std::string& name)
{
    if (name.empty() || name.find("..") != std::string::npos)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return c == '\\' || c == '/' || c == ':' || c == '<' || u < 0x20 || u == 0x7F;
    });
}

} // namespace

bool FileContainerStorage::extractContent(Path& outPath, const Path& target, const std::string& fileName)
{
    if (!isOpen() || !child())
        return false;
    const FileContainerParser* content = innermost();
    const std::string name = fileName.empty() ? content->item().name : fileName;
    if (fileName.empty() && !isPlainName(name)) {
        m_lastError = "Error: extractContent failed (not a plain file name: " + name + ").";
        return false;
    }
    Path out;
    if (target.kind == Path::Kind::Directory)
        out = target;
    else
        out.setDirectory(m_folder, true);
    out.setFileName(name, true);
    if (!out.detectFileType() && !out.fileType)
        out.setFileType(FileType::byIndex(0));

    FileStorage file;
    if (!file.open(out, OpenWrite, LockNone))
        return false;
    // Copied in chunks: a content may be far larger than memory.
    constexpr std::uint64_t kChunk = 1 << 20;
    std::vector<std::uint8_t> buffer(kChunk);
    seek(std::int64_t(content->rangeOffset()), SeekBegin);
    for (std::uint64_t left = content->rangeLength(); left > 0;) {
        std::uint64_t piece = std::min(kChunk, left);
        std::uint64_t got = read(buffer.data(), piece);
        if (got != piece || file.write(buffer.data(), got) != got)
            return false;
        left -= got;
    }
    file.close();
    outPath = out;
    return true;
}

} // namespace ZEL::GP
