/*
 * Installs a resource set by copying it into a staging folder beside the target, deleting the old
 * target, renaming the staging folder and writing a new meta file last. For a container,
 * scanMonolith first extracts the resource items into a private temporary folder, passes that to
 * scan, which reaches installResourceFolder through updateResources, and then removes the folder.
 * ScanFolders records what was made below one root, so that names differing in case share a folder
 * and can be taken away again. SetFolderEntries follows the names beside the target, so a rename
 * or deletion there must be reported to it.
 */
#include "engine/ResourceFinder.h"
#include "engine/ResourceManager.h"

#include <productdb/infodb/EngineServices.h>

#include <gp/DirectoryIterator.h>
#include <gp/FileContainerStorage.h>
#include <gp/FileStream.h>
#include <gp/FileType.h>
#include <gp/Path.h>
#include <gp/Text.h>
#include <oslayer/AsciiText.h>
#include <oslayer/FileHandle.h>
#include <oslayer/HostEntryRemoval.h>
#include <oslayer/Files.h>
#include <oslayer/HostPath.h>
#include <oslayer/PrivateFolder.h>
#include <oslayer/Random.h>
#include <zelxml/Document.h>

#include <algorithm>
#include <array>
#include <vector>

namespace ZEL::PX3 {

namespace {

// Takes off every trailing backslash, so "C:\a\\" gives "C:\a" and a text of backslashes alone
// gives an empty one.
std::string withoutTrailingBackslash(std::string text)
{
    while (!text.empty() && text.back() == '\\')
        text.pop_back();
    return text;
}

// The bytes of an open source into an open output; whether all were read and written.
template <typename Output>
bool copyBytes(ZEL::GP::FileStream& in, Output& out)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const std::uint64_t n = in.read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        // A short write counts as failure; what was written up to then stays in the output.
        if (out.write(buffer.data(), n) != n)
            return false;
    }
    // The loop ends on a read of 0 bytes, which does not tell the end from an error, so the state
    // of the storage decides.
    return in.storage() != nullptr && in.storage()->state() != ZEL::GP::StateError;
}

bool copyStream(const ZEL::GP::Path& source, const ZEL::GP::Path& target)
{
    ZEL::GP::FileStream in;
    if (!in.open(source, ZEL::GP::OpenRead, ZEL::GP::LockNone))
        return false;
    ZEL::GP::FileStream out;
    ZEL::GP::Path file = target;
    // Storages create only files of a known type; any type will do here.
    file.setFileType(ZEL::GP::FileType::byIndex(0));
    if (!out.open(file, ZEL::GP::OpenWrite, ZEL::GP::LockNone))
        return false;
    return copyBytes(in, out);
}

// The bytes of a container item into a new host file.
bool copyToHostFile(const ZEL::GP::Path& source, const std::string& target)
{
    ZEL::GP::FileStream in;
    if (!in.open(source, ZEL::GP::OpenRead, ZEL::GP::LockNone))
        return false;
    zel::os::FileHandle out;
    if (!out.open(target, zel::os::FileHandle::Access::WriteNoFollow))
        return false;
    return copyBytes(in, out);
}

// A new folder below `parent` that only this user can enter, with a name no one can guess.
bool makeExtractionFolder(const std::string& parent, const std::string& stem, std::string& folder,
    std::string& hostFolder)
{
    // A folder that cannot be made, for instance because the name is taken, gets another random
    // name, up to four times. Failing random bytes end the attempt at once, as the name would be
    // predictable without them.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::array<std::uint8_t, 8> random{};
        if (zel::os::randomBytes(random.data(), random.size()) != 0)
            return false;
        const std::string candidate = parent + stem + "_" + ZEL::GP::bytesToHex(random.data(), random.size());
        const auto host = zel::os::toHostPath(candidate);
        if (host && zel::os::makePrivateFolder(*host)) {
            // The two results differ in form: `folder` ends with a backslash so that relative
            // names can be appended, while `hostFolder` has no trailing slash because hostFile
            // puts one before each part.
            folder = candidate + "\\";
            hostFolder = *host;
            return true;
        }
    }
    return false;
}

} // namespace

bool ScanFolders::create(const std::string& windowsFolder)
{
    // Folders are remembered by their exact text, and only after success, so a failed one is tried
    // again on the next call.
    if (m_made.count(windowsFolder) != 0)
        return true;
    if (!zel::os::createFolderPath(windowsFolder))
        return false;
    m_made.insert(windowsFolder);
    return true;
}

// Turns the parts of a relative name into a host path below the root, making the folders on the
// way but not the file itself. With root "/t", {"Fonts", "A.ttf"} gives "/t/Fonts/A.ttf";
// {"FONTS", "b.ttf"} then finds the key "fonts" and gives "/t/Fonts/b.ttf".
bool ScanFolders::hostFile(const std::vector<std::string>& parts, std::string& out, bool folder)
{
    // No parts at all is valid for a folder and gives the root itself; a file needs at least its
    // name.
    if (m_hostRoot.empty() || (parts.empty() && !folder))
        return false;
    std::string key;
    std::string host = m_hostRoot;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        key += (i == 0 ? "" : "\\") + zel::os::asciiLower(parts[i]);
        const auto known = m_hosts.find(key);
        if (known != m_hosts.end()) {
            // The record holds whole host paths, so this replaces what was built so far instead of
            // extending it.
            host = known->second.host;
            continue;
        }
        // The first case a name was made in is the one it keeps.
        host += "/" + parts[i];
        // Every part but the last must be a folder; the last is one only if the caller asked for a
        // folder. A file is recorded before the caller writes it.
        const bool isFolder = folder || i + 1 < parts.size();
        if (isFolder && !zel::os::createHostFolderPath(host))
            return false;
        m_hosts.emplace(key, Made{host, isFolder});
    }
    out = host;
    return true;
}

// Removes the recorded files first, then the folders from the longest path to the shortest, so
// "/t/a/b" goes before "/t/a" and each folder can be empty by its turn. The root is not in the
// record and stays for the caller. The first failure stops the removal.
bool ScanFolders::removeMade() const
{
    if (m_hostRoot.empty())
        return false;
    // What lies below a folder has a longer path than the folder.
    std::vector<const Made*> made;
    for (const auto& [key, entry] : m_hosts)
        made.push_back(&entry);
    std::stable_sort(made.begin(), made.end(), [](const Made* a, const Made* b) {
        return a->folder != b->folder ? !a->folder : a->host.size() > b->host.size();
    });
    for (const Made* entry : made)
        if (!(entry->folder ? zel::os::removeEmptyHostFolder(entry->host) : zel::os::removeHostFile(entry->host)))
            return false;
    return true;
}

std::string SetFolderEntries::foldedName(const std::string& name) { return zel::os::asciiLower(name); }

// Gives the host path of a name in this folder, with recorded changes going before what m_entries
// finds. If m_entries gives "/r/fonts" and the record says "Fonts" was made, the result is
// "/r/Fonts"; for a name recorded as removed, the case asked for is used.
bool SetFolderEntries::hostPath(const std::string& name, std::string& out)
{
    if (!m_entries.hostPath(name, out))
        return false;
    const auto changed = m_changed.find(zel::os::asciiLower(name));
    if (changed != m_changed.end())
        out.resize(out.rfind('/') + 1), out.append(changed->second ? *changed->second : name);
    return true;
}

bool SetFolderEntries::exists(const std::string& name)
{
    const auto changed = m_changed.find(zel::os::asciiLower(name));
    // A record without a value means removed, so m_entries is not asked and cannot bring the name
    // back.
    if (changed != m_changed.end())
        return changed->second.has_value();
    return m_entries.attributes(name).has_value();
}

// For a single install with no shared record: the entries of the folder holding the target are set
// up for this call alone. A target "C:\R\Fonts\Set\" gives the parent "C:\R\Fonts\".
bool installResourceFolder(const ZEL::GP::Path& source, const ZEL::GP::Path& target, const ResourceDescriptor& descriptor)
{
    const std::string targetText = target.getDirectory() + target.name + target.extension;
    const std::string targetBare = withoutTrailingBackslash(targetText);
    SetFolderEntries parent(targetBare.substr(0, targetBare.rfind('\\') + 1));
    return installResourceFolder(source, target, descriptor, parent);
}

// updateResources calls this with m_updateMutex held, so nothing in here may open a Session or
// call tempFolder, which lock the same mutex. After a false result `parent` may no longer match
// the disk, and updateResources drops it.
bool installResourceFolder(const ZEL::GP::Path& source, const ZEL::GP::Path& target, const ResourceDescriptor& descriptor,
    SetFolderEntries& parent)
{
    const std::string targetText = target.getDirectory() + target.name + target.extension;
    const std::string targetFolder = withoutTrailingBackslash(targetText) + "\\";
    const std::string staging = withoutTrailingBackslash(targetText) + "_" + descriptor.version.toString(4) + "\\";
    ZEL::GP::Path sourceFolder;
    sourceFolder.setDirectory(source.getDirectory() + source.name + source.extension);
    if (!sourceFolder.directoryExists())
        return false;
    // The staging folder and the target are two names of one folder (the type's folder, holding
    // every set of the type): it is converted and listed once for both, not once per step.
    const std::string targetBare = withoutTrailingBackslash(targetFolder);
    // The staging path begins with the bare target path, so this one position splits both into
    // parent and name.
    const std::size_t cut = targetBare.rfind('\\');
    if (cut == std::string::npos)
        return false;
    const std::string targetName = targetBare.substr(cut + 1);
    std::string stagingHost;
    std::string targetHost;
    if (!parent.hostPath(withoutTrailingBackslash(staging).substr(cut + 1), stagingHost)
        || !parent.hostPath(targetName, targetHost))
        return false;
    // targetHost may carry the case of an existing folder, such as "/r/set"; this is the same
    // place in the case of the target, "/r/Set".
    const std::string renamedHost = targetHost.substr(0, targetHost.rfind('/') + 1) + targetName;
    // A staging folder made here holds only what this install puts there: its names are matched
    // from that record. One left from an earlier attempt is asked on disk.
    const std::string stagingName = withoutTrailingBackslash(staging).substr(cut + 1);
    // Must be asked before the staging folder is created and reported below, after which the name
    // would exist in any case.
    ScanFolders folders = parent.exists(stagingName) ? ScanFolders() : ScanFolders(staging, stagingHost);
    if (!zel::os::createHostFolderPath(stagingHost))
        return false;
    parent.made(stagingHost.substr(stagingHost.rfind('/') + 1));
    folders.made(staging);
    // Splits "a\b\" into "a" and "b"; the closing backslash adds no empty part, and an empty text
    // gives no parts.
    const auto partsOf = [](const std::string& safeRelative) {
        std::vector<std::string> parts;
        for (std::size_t start = 0; start < safeRelative.size();) {
            const std::size_t end = safeRelative.find('\\', start);
            parts.push_back(safeRelative.substr(start, end - start));
            start = end == std::string::npos ? safeRelative.size() : end + 1;
        }
        return parts;
    };

    ZEL::GP::DirectoryIterator walker(nullptr, sourceFolder, ZEL::GP::DirectoryIterator::Descend);
    ZEL::GP::Path entry;
    while (walker.next(entry)) {
        const std::string& extension = entry.extension;
        // Meta files of the source are left out at any depth, since the set gets one written from
        // the descriptor at the end.
        if (lowerKeyText(extension) == ".meta")
            continue;
        const std::string folder = entry.getDirectory();
        // What the entry's folder has beyond the source folder; empty for files lying directly in
        // the source.
        const std::string relative = folder.size() > sourceFolder.fullText.size()
            ? folder.substr(sourceFolder.fullText.size())
            : std::string();
        const std::string safeRelative = safeRelativePath(relative);
        if (folders.hasHostRoot()) {
            std::vector<std::string> parts = partsOf(safeRelative);
            std::string host;
            if (entry.kind == ZEL::GP::Path::Directory) {
                // Folders are made for their own sake, so empty ones in the source are kept in the
                // copy.
                if (!folders.hostFile(parts, host, true))
                    return false;
                continue;
            }
            // The name keeps its case but the extension is lowered, as in the other branch:
            // "Logo.PNG" becomes "Logo.png".
            parts.push_back(entry.name + lowerKeyText(extension));
            if (!folders.hostFile(parts, host) || !zel::os::copyFileToHostPath(entry.fullText, host, false))
                return false;
            continue;
        }
        const std::string place = staging + safeRelative;
        if (entry.kind == ZEL::GP::Path::Directory) {
            if (!folders.create(place))
                return false;
            continue;
        }
        ZEL::GP::Path copy(place + entry.name + lowerKeyText(extension));
        if (!folders.create(place) || !ZEL::GP::copyFile(entry, copy, false))
            return false;
    }

    // An old target of another case goes; the new one takes the case given.
    if (!zel::os::deleteHostTree(targetHost))
        return false;
    // Each change is reported right after it succeeds, because later installs into the same parent
    // folder rely on this record.
    parent.removed(targetName);
    if (!zel::os::moveHostEntry(stagingHost, renamedHost))
        return false;
    parent.removed(stagingName);
    parent.made(targetName);

    zelxml::Document document;
    // A failure from here on returns false with the files already in place; updateResources then
    // stores no version for the set.
    if (!descriptor.writeXml(document))
        return false;
    ZEL::GP::Path meta(targetFolder + safeFolderName(descriptor.name) + ".meta");
    meta.setFileType(ZEL::GP::FileType::byIndex(15));
    return zelxml::saveToFile(document, meta);
}

// Extracts one item if it belongs to the resources. There is no result: a refused name or failed
// copy is counted in `resources` but not in `extracted`, and scanMonolith refuses the container
// when the two differ.
void extractResourceItem(const ZEL::GP::Path& container, const std::string& item, const std::string& target,
    std::uint32_t& resources, std::uint32_t& extracted, ScanFolders& folders)
{
    static const std::string prefix = ".PAResources";
    if (item.compare(0, prefix.size(), prefix) != 0)
        return;
    ++resources;
    // Every part must be a plain name, so that the file lies below the target folder.
    std::string relative;
    std::vector<std::string> parts;
    // Starts after the leading dot: ".PAResources|Fonts|a.ttf" becomes "PAResources\Fonts\a.ttf",
    // and PAResources is the folder name scan looks for.
    std::size_t start = 1;
    // The position just past the end is still visited, so an item ending in "|" yields an empty
    // last part and is refused.
    while (start <= item.size()) {
        const std::size_t end = std::min(item.find('|', start), item.size());
        std::string part = item.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.find_first_of(":/\\") != std::string::npos)
            return;
        relative += (relative.empty() ? "" : "\\") + part;
        parts.push_back(std::move(part));
        start = end + 1;
    }
    const ZEL::GP::Path source(container.fullText + "<" + item);
    if (folders.hasHostRoot()) {
        std::string host;
        if (folders.hostFile(parts, host) && copyToHostFile(source, host))
            ++extracted;
        return;
    }
    ZEL::GP::Path output(target + relative);
    ZEL::GP::Path parent;
    if (!output.parent(parent) || !folders.create(parent.fullText))
        return;
    if (copyStream(source, output))
        ++extracted;
}

bool ResourceManager::scanMonolith(const ZEL::GP::Path& container)
{
    // Keeps the temporary folder's path and the set folder records alive over the nested scan,
    // whose own Session would otherwise clear them when it ends.
    const Session session(*this);
    ZEL::GP::Path temp;
    if (!tempFolder(temp)) {
        log("ResourceManager::scanMonolith : Unable to get TEMP folder location", 1);
        return false;
    }
    log("ResourceManager::scanMonolith : " + container.fullText + " ", 5);
    std::string extraction;
    std::string extractionHost;
    if (!makeExtractionFolder(temp.fullText, safeFolderName(container.name), extraction, extractionHost)) {
        log("ResourceManager::scanMonolith : Unable to extract part of the content of " + container.fullText + " ", 1);
        return false;
    }

    std::uint32_t resources = 0;
    std::uint32_t extracted = 0;
    bool listed = false;
    ScanFolders folders(extraction, extractionHost);
    {
        // The block closes this storage before the scan begins.
        ZEL::GP::FileContainerStorage storage;
        std::vector<ZEL::GP::ContainerItem> items;
        if (storage.open(container, ZEL::GP::OpenRead))
            listed = storage.listItems(items);
        for (const ZEL::GP::ContainerItem& item : items)
            extractResourceItem(container, item.name, extraction, resources, extracted, folders);
    }
    log("ResourceManager::scanMonolith : " + std::to_string(extracted) + " out of " + std::to_string(resources)
            + " resource files extracted from " + container.name + container.extension,
        5);

    bool result = false;
    // `listed` is needed besides the counts: a container that could not be opened also has 0 of 0
    // extracted. One that lists well but holds no resources passes, and scan finds an empty
    // folder.
    if (listed && extracted == resources) {
        ZEL::GP::Path folder;
        folder.setDirectory(extraction);
        result = scan(folder);
    } else {
        log("ResourceManager::scanMonolith : Unable to extract part of the content of " + container.fullText + " ", 1);
    }
    // The scan only reads the folder: taking away what the extraction made empties it. Anything
    // else found there goes with the whole tree.
    if (!folders.removeMade() || !zel::os::removeEmptyHostFolder(extractionHost))
        zel::os::deleteTree(withoutTrailingBackslash(extraction));
    return result;
}

} // namespace ZEL::PX3
