// Splitting the whole text of a path into its parts, by the rules Windows' path splitter follows.
#include "gp/Path.h"

#include "paths/PathText.h"

#include <cctype>

namespace ZEL::GP {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAscii(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Byte length of the UTF-8 character that begins with `lead`.
std::size_t characterLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2
        : (lead & 0xF0) == 0xE0                    ? 3
                                                   : 4;
}

struct Parts {
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension;
};

// Drive (one character and a colon, only when allowed), folder up to the last separator, name up
// to the last dot of the last component, extension from that dot. Parts of any length stay whole.
Parts splitPlain(const std::string& text, bool driveAllowed)
{
    Parts parts;
    std::size_t start = 0;
    if (driveAllowed && !text.empty()) {
        const std::size_t first = characterLength(static_cast<unsigned char>(text[0]));
        if (first < text.size() && text[first] == ':') {
            parts.drive = text.substr(0, first + 1);
            start = first + 1;
        }
    }
    std::size_t lastSeparator = std::string::npos;
    for (std::size_t i = start; i < text.size(); ++i)
        if (isSeparator(text[i]))
            lastSeparator = i;
    std::size_t nameStart = start;
    if (lastSeparator != std::string::npos) {
        parts.directory = text.substr(start, lastSeparator + 1 - start);
        nameStart = lastSeparator + 1;
    }
    const std::size_t dot = text.rfind('.');
    if (dot != std::string::npos && dot >= nameStart) {
        parts.name = text.substr(nameStart, dot - nameStart);
        parts.extension = text.substr(dot);
    } else {
        parts.name = text.substr(nameStart);
    }
    return parts;
}

// "\\server\share\rest": the drive runs up to the separator after the share, the rest is split.
Parts splitUnc(const std::string& text)
{
    const std::size_t afterServer = text.find('\\', 2);
    const std::size_t shareStart = afterServer == std::string::npos ? text.size() : afterServer + 1;
    const std::size_t afterShare = shareStart < text.size() ? text.find('\\', shareStart) : std::string::npos;
    if (afterShare == std::string::npos) {
        Parts parts;
        parts.drive = text;
        return parts;
    }
    Parts parts = splitPlain(text.substr(afterShare), false);
    parts.drive = text.substr(0, afterShare);
    return parts;
}

} // namespace

void Path::split()
{
    // Plain ASCII, the common case, is well-formed as it is.
    if (!isAscii(fullText))
        fullText = detail::dropInvalidUtf8(fullText);
    if (fullText.empty()) {
        drive.clear(), directory.clear(), name.clear(), extension.clear(), subPath.clear();
        kind = Empty;
        return;
    }
    if (fullText.size() == 2 && fullText[1] == ':' && std::isalpha(static_cast<unsigned char>(fullText[0]))) {
        drive = fullText;
        directory.clear(), name.clear(), extension.clear(), subPath.clear();
        kind = Drive;
        fileType = FileType::byIndex(2);
        return;
    }

    // The item of a container: a "<" in the last component (only backslashes count here).
    const std::size_t lastBackslash = fullText.rfind('\\');
    const std::size_t itemStart = fullText.find('<', lastBackslash == std::string::npos ? 0 : lastBackslash + 1);
    if (itemStart != std::string::npos) {
        subPath = fullText.substr(itemStart);
        fullText.resize(itemStart);
    }

    if (kind != Drive) {
        for (char& c : fullText)
            if (c == '/')
                c = '\\';
        if (kind == Directory && (fullText.empty() || fullText.back() != '\\'))
            fullText += '\\';
    }

    const bool unc = fullText.size() >= 2 && isSeparator(fullText[0]) && isSeparator(fullText[1]);
    Parts parts = unc ? splitUnc(fullText) : splitPlain(fullText, true);
    if (parts.name.empty() && !parts.extension.empty())
        parts.name.swap(parts.extension); // a dot-file: the whole component is its name
    drive = std::move(parts.drive);
    directory = std::move(parts.directory);
    name = std::move(parts.name);
    extension = std::move(parts.extension);

    if (kind == Empty) {
        kind = !name.empty()     ? File
            : !directory.empty() ? Directory
            : !drive.empty()     ? Drive
                                 : Empty;
    }
    switch (kind) {
    case Directory:
        subPath.clear();
        fileType = FileType::byIndex(1);
        break;
    case Drive:
        subPath.clear();
        fileType = FileType::byIndex(2);
        break;
    case Empty:
        subPath.clear();
        break;
    case File:
        break;
    }
}

namespace detail {

void setFolderEntry(Path& out, const Path& folder, const std::string& name, bool asFolder)
{
    std::string checked;
    const bool ascii = isAscii(name);
    if (!ascii)
        checked = dropInvalidUtf8(name);
    const std::string& entry = ascii ? name : checked;
    // Only where the whole text would split into the folder's parts and one more component: a
    // folder with a drive letter, a name that holds no separator and (for a file) no container item.
    // Dropping malformed bytes never touches these ASCII characters.
    const bool plain = folder.kind == Path::Directory && !folder.drive.empty() && folder.drive.back() == ':'
        && !isSeparator(folder.fullText[0]) && !entry.empty()
        && entry.find_first_of(asFolder ? "\\/" : "\\/<") == std::string::npos;
    if (!plain) {
        out.clear();
        if (asFolder) {
            out.setDirectory(folder.fullText + name + "\\");
        } else {
            out.setDirectory(folder.fullText);
            out.setFileName(name, true);
        }
        return;
    }
    out.subPath.clear();
    out.drive.assign(folder.drive);
    out.fullText.assign(folder.fullText).append(entry);
    out.directory.assign(folder.directory);
    if (asFolder) {
        out.fullText += '\\';
        out.directory.append(entry).append(1, '\\');
        out.name.clear();
        out.extension.clear();
        out.kind = Path::Directory;
        out.fileType = FileType::byIndex(1);
        return;
    }
    // Name up to the last dot, the extension from it; a name that begins with its only dot is all name.
    const std::size_t dot = entry.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        out.name.assign(entry);
        out.extension.clear();
    } else {
        out.name.assign(entry, 0, dot);
        out.extension.assign(entry, dot, std::string::npos);
    }
    out.kind = Path::File;
    out.fileType = nullptr;
}

} // namespace detail

} // namespace ZEL::GP
