/*
 * Stores and loads the small key=value text that describes a partly downloaded file. write
 * replaces control over line breaks and swaps the finished file into place; read gives nothing
 * unless both an address and a size are found, so a caller never gets a record without them.
 */
#include "PartToc.h"

#include <oslayer/FileHandle.h>
#include <oslayer/Files.h>
#include <oslayer/HostPath.h>

#include <sstream>

namespace ZEL::PX3 {

std::optional<PartToc> PartToc::read(const std::string& path)
{
    const auto host = zel::os::toHostPath(path);
    zel::os::FileHandle file;
    if (!host || !file.open(*host, zel::os::FileHandle::Access::Read))
        return std::nullopt;
    std::string text(16 * 1024, '\0');
    // Only the first 16 KiB are looked at, and the text is cut to what was really read.
    text.resize(static_cast<std::size_t>(file.read(text.data(), text.size())));
    std::istringstream lines(text);
    std::string line;
    PartToc toc;
    bool sized = false;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "url")
            toc.url = value;
        else if (key == "etag")
            toc.etag = value;
        else if (key == "last-modified")
            toc.lastModified = value;
        else if (key == "sha-256")
            toc.sha256 = value;
        else if (key == "size") {
            try {
                toc.size = std::stoull(value);
                sized = true;
            } catch (const std::exception&) {
                // stoull throws for text that doesn't start with a number and for overflow; either
                // voids the whole record.
                return std::nullopt;
            }
        }
    }
    if (!sized || toc.url.empty())
        return std::nullopt;
    return toc;
}

bool PartToc::write(const std::string& path) const
{
    // Header values cannot hold line breaks, but a hostile server's could try: drop them.
    auto clean = [](std::string text) {
        // Otherwise an etag of "x", a line break and "size=5" would be read back as a separate
        // size line.
        for (char& c : text)
            if (c == '\r' || c == '\n')
                c = ' ';
        return text;
    };
    const std::string text = "url=" + clean(url) + "\netag=" + clean(etag) + "\nlast-modified=" + clean(lastModified)
        + "\nsize=" + std::to_string(size) + "\nsha-256=" + clean(sha256) + "\n";
    // The temporary file sits beside the target, so the replacement stays within one directory. If
    // opening or writing fails, the existing record is left as it was.
    const std::string temporary = path + ".new";
    const auto host = zel::os::toHostPath(temporary);
    {
        zel::os::FileHandle file;
        if (!host || !file.open(*host, zel::os::FileHandle::Access::WriteTruncate)
            || file.write(text.data(), text.size()) != text.size())
            return false;
    }
    return zel::os::replaceFile(temporary, path);
}

} // namespace ZEL::PX3
