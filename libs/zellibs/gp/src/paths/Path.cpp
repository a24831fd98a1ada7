/*
 * Holds a path as one full text together with its parts, and changes either side while keeping
 * them in step. The setters for directory, name, extension and drive join the parts into a new
 * fullText and then call split. Kind tells what the path names and steers how setters and parent
 * behave.
 */
#include "gp/Path.h"

#include "paths/PathText.h"

namespace ZEL::GP {

namespace {

// Turns "C:/a" into "C:\a\"; an empty text becomes a single backslash.
std::string asFolderText(std::string text)
{
    for (char& c : text)
        if (c == '/')
            c = '\\';
    if (text.empty() || text.back() != '\\')
        text += '\\';
    return text;
}

} // namespace

Path::Path(const std::string& text)
    : fullText(text)
{
    split();
}

void Path::clear()
{
    fullText.clear(), drive.clear(), directory.clear(), name.clear(), extension.clear(), subPath.clear();
    fileType = nullptr;
    kind = Empty;
}

// A whole new text replaces the whole path: unlike the setters, it keeps no container item and no
// type of what the path named before.
void Path::setFromText(const std::string& text)
{
    clear();
    fullText = text;
    split();
}

void Path::setDirectory(const std::string& text, bool includesDrive)
{
    if (kind == Empty || kind == Drive)
        kind = Directory;
    std::string folder = asFolderText(text);
    if (!includesDrive)
        folder = drive + folder;
    fullText = folder + name + extension;
    split();
}

void Path::setFileName(const std::string& text, bool replaceExtension)
{
    fullText = drive + directory + text;
    if (!replaceExtension)
        fullText += extension;
    // A folder's or drive's type does not fit a file; a path that was already a file keeps its
    // type.
    if (kind == Directory || kind == Drive)
        fileType = nullptr;
    kind = File;
    split();
}

void Path::setExtension(const std::string& text, bool appendToName)
{
    // For "a.wav", the text "mid" gives "a.mid", while "_1" with appendToName gives "a_1": the old
    // extension goes in both cases.
    fullText = drive + directory + name + (appendToName ? text : "." + text);
    split();
}

void Path::setDrive(const std::string& text)
{
    fullText = text + directory + name + extension;
    if (kind == Empty)
        kind = Drive;
    split();
}

bool Path::setFileType(FileType* type)
{
    const bool changed = type != fileType;
    fileType = type;
    return changed;
}

bool Path::detectFileType()
{
    // The test for an empty extension also protects substr(1), which drops the dot.
    if (kind != File || extension.empty())
        return false;
    FileType* found = FileType::findByExtension(extension.substr(1));
    if (!found || found == FileType::byIndex(0))
        return false;
    // False here means that the path already had this type.
    return setFileType(found);
}

std::string Path::getDirectory(bool withDrive) const { return withDrive ? drive + directory : directory; }

std::string Path::getName(bool withExtension) const { return withExtension ? name + extension : name; }

std::string Path::toForwardSlashes() const
{
    std::string text = fullText;
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

std::u16string Path::wideText() const { return detail::toUtf16Dropping(fullText); }

bool Path::parent(Path& out) const
{
    switch (kind) {
    case Empty:
        out.clear();
        return false;
    case Drive:
        out = *this;
        return false;
    case File:
        out = Path(drive + directory);
        return true;
    case Directory:
        break;
    }
    const std::string folder = drive + directory;
    // Searching from size - 2 skips the trailing backslash. For "C:\a\b\" it finds position 4, and
    // the result is "C:\a\"; for "C:\" it finds nothing, so there is no parent.
    const std::size_t previous = folder.size() < 2 ? std::string::npos : folder.rfind('\\', folder.size() - 2);
    if (previous == std::string::npos) {
        out.clear();
        return false;
    }
    // No earlier backslash means the parent is the drive itself: "C:\a\" gives "C:".
    if (previous == 0 || folder.rfind('\\', previous - 1) == std::string::npos) {
        // Copied first because out may be this same path, whose drive clear would empty.
        const std::string driveText = drive;
        out.clear();
        out.setDrive(driveText);
    } else {
        out = Path(folder.substr(0, previous + 1));
    }
    return true;
}

} // namespace ZEL::GP
