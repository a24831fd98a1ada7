#include "engine/ResourceManager.h"

#include "engine/ResourceFinder.h"

#include <productdb/infodb/EngineServices.h>
#include <productdb/statedb/EngineDB.h>

#include <gp/FileContainerStorage.h>
#include <gp/Path.h>
#include <oslayer/FileHandle.h>
#include <oslayer/Files.h>
#include <oslayer/HostFolderNames.h>
#include <oslayer/HostPath.h>
#include <zelxml/Document.h>

#include <cctype>
#include <vector>

namespace ZEL::PX3 {

using ZEL::PA::eError;

namespace {

bool validTypeName(const std::string& name)
{
    if (name.empty() || name.size() > 32)
        return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// The last component of a folder path ("C:\a\b\" gives "b").
std::string folderName(const ZEL::GP::Path& folder)
{
    std::string text = folder.fullText;
    while (!text.empty() && text.back() == '\\')
        text.pop_back();
    const std::size_t slash = text.rfind('\\');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::string extensionOf(const ZEL::GP::Path& path)
{
    const std::string& extension = path.extension;
    return lowerKeyText(!extension.empty() && extension.front() == '.' ? extension.substr(1) : extension);
}

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

ZEL::GP::Path folderPath(const std::string& text)
{
    ZEL::GP::Path path;
    path.setDirectory(text);
    return path;
}

// A folder the scan lists: its path and its host path, which its entries' host paths extend (no
// conversion of each).
struct ListedFolder {
    ZEL::GP::Path path;
    std::string host;
};

// The host path of an entry of `folder` whose path came out as `path`: the listed name's, unless
// the path's text dropped or changed some of the name, whose host form is then what the path
// names (as when it was converted itself).
std::string entryHost(const zel::os::HostFolderNames& names, const std::string& name, const std::string& expected,
    const ZEL::GP::Path& path)
{
    if (path.fullText == expected)
        return names.pathOf(name);
    return zel::os::toHostPath(path.fullText).value_or(std::string());
}

// Whether the name may have the (dotted, lower-case) extension as a path splits names: names a
// path would read otherwise (bytes outside ASCII, "<", "\") are left to the path.
bool mayHaveExtension(const std::string& name, const std::string& dotted)
{
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '<' || c == '\\')
            return true;
    return name.size() > dotted.size() && equalIgnoringAsciiCase(name.substr(name.size() - dotted.size()), dotted);
}

// Whether an entry is a folder, or a file, that a folder walk returns (hidden ones are not),
// asking the disk only as far as the listing does not tell.
bool isVisible(const zel::os::HostFolderNames& names, const zel::os::NamedEntry& entry, bool folder)
{
    using Kind = zel::os::NamedEntry::Kind;
    if (entry.kind != Kind::Other)
        return (entry.kind == Kind::Folder) == folder && !names.hidden(entry);
    const auto attributes = names.attributes(entry);
    return attributes && ((*attributes & zel::os::FileAttribute::Directory) != 0) == folder
        && (*attributes & zel::os::FileAttribute::Hidden) == 0;
}

// The folders directly in a folder that a folder walk returns, in the listing's order.
template <class Visit>
void forEachFolder(const ListedFolder& folder, Visit visit)
{
    const auto names = zel::os::HostFolderNames::open(folder.host);
    if (!names)
        return;
    zel::os::NamedEntry entry;
    while (names->next(entry)) {
        if (entry.kind == zel::os::NamedEntry::Kind::File || !isVisible(*names, entry, true))
            continue;
        const std::string text = folder.path.fullText + entry.name + "\\";
        ListedFolder child{folderPath(text), std::string()};
        child.host = entryHost(*names, entry.name, text, child.path);
        if (!visit(child))
            return;
    }
}

// The first file directly in the folder, of those a folder walk returns, with the extension "meta".
bool firstMetaFile(const ListedFolder& folder, std::string& metaHost)
{
    const auto names = zel::os::HostFolderNames::open(folder.host);
    if (!names)
        return false;
    zel::os::NamedEntry entry;
    while (names->next(entry)) {
        if (entry.kind == zel::os::NamedEntry::Kind::Folder || !mayHaveExtension(entry.name, ".meta"))
            continue;
        ZEL::GP::Path file;
        file.setDirectory(folder.path.fullText);
        file.setFileName(entry.name, true);
        if (extensionOf(file) != "meta" || !isVisible(*names, entry, false))
            continue;
        metaHost = entryHost(*names, entry.name, folder.path.fullText + entry.name, file);
        return true;
    }
    return false;
}

} // namespace

ResourceManager::ResourceManager(std::shared_ptr<EngineDB> engineDB, const std::string& folder, EngineServices& engine)
    : m_engineDB(std::move(engineDB))
    , m_engine(engine)
    , m_commonFolder(folder)
{
    if (m_commonFolder.empty()) {
        ZEL::GP::Path documents;
        documents.commonDocuments(false);
        m_commonFolder = documents.fullText + "ZEL Resources\\";
    }
    ZEL::GP::Path local;
    local.localAppData(true, "Shared");
    m_localFolder = local.fullText + "Resources\\";
}

ResourceManager::~ResourceManager() = default;

eError ResourceManager::addResourceTypeFromDescriptor(const ResourceTypeDescriptor& descriptor)
{
    if (!validTypeName(descriptor.name))
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    std::shared_ptr<ResourceFinder> finder;
    switch (descriptor.storageType) {
    case ResourceTypeDescriptor::File:
        if (descriptor.extensions.empty()) {
            log("ResourceManager::addResourceTypeFromDescriptor : fatal error: file extension(s) missing for file resource type",
                1);
            return ZEL::PA::ERROR_INVALID_ARGUMENT;
        }
        finder = std::make_shared<FileResourceFinder>(descriptor.name, m_commonFolder, m_localFolder,
            descriptor.extensions);
        break;
    case ResourceTypeDescriptor::Database:
        finder = std::make_shared<DatabaseResourceFinder>(descriptor.name, m_commonFolder);
        break;
    case ResourceTypeDescriptor::JSONDistributedDatabase:
        finder = std::make_shared<JSONDistDBResourceFinder>(descriptor.name, m_commonFolder, m_localFolder);
        break;
    default:
        log("ResourceManager::addResourceTypeFromDescriptor : fatal error: unsupported storage type: "
                + std::to_string(descriptor.storageType),
            1);
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finders[descriptor.name] = std::move(finder);
    }
    log("ResourceManager::addResourceTypeFromDescriptor : " + descriptor.name + " added to ResourceManager", 5);
    return ZEL::PA::ERROR_NO_ERROR;
}

void ResourceManager::fillCache()
{
    for (const auto& [type, finder] : m_finders)
        for (auto& [key, value] : finder->items())
            m_cache.emplace(key, std::move(value));
    m_cacheFilled = true;
}

eError ResourceManager::getResource(const std::string& type, const std::string& location, const std::string& name,
    std::string& out, bool hierarchical)
{
    static const std::string ownVendor = "|Velmora|";
    std::string normalised = location;
    if (normalised.compare(0, ownVendor.size(), ownVendor) == 0)
        normalised.erase(0, ownVendor.size());
    else if (!normalised.empty() && normalised.front() == '|')
        normalised.erase(0, 1);

    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_finders.find(type);
    if (!m_cacheFilled)
        fillCache();
    if (found == m_finders.end()) {
        out.clear();
        return ZEL::PA::ERROR_DOES_NOT_EXIST;
    }
    ResourceFinder& finder = *found->second;
    const std::string key = lowerKeyText(type + "|" + normalised + "|" + name + "|" + (hierarchical ? "1" : "0"));
    if (const auto cached = m_cache.find(key); cached != m_cache.end() && finder.exists(cached->second)) {
        out = cached->second;
        return ZEL::PA::ERROR_NO_ERROR;
    }
    const eError result = finder.find(normalised, name, out, hierarchical);
    if (result == ZEL::PA::ERROR_NO_ERROR)
        m_cache[key] = out;
    return result;
}

bool ResourceManager::cacheFilled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cacheFilled;
}

std::size_t ResourceManager::cacheSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cache.size();
}

bool ResourceManager::readMeta(const std::string& metaHost, ResourceDescriptor& descriptor) const
{
    // The whole file parsed, as the XML layer loads a file; one beyond 4 GiB is refused as there.
    zel::os::FileHandle file;
    if (!file.open(metaHost, zel::os::FileHandle::Access::Read))
        return false;
    const std::int64_t size = file.size();
    if (size <= 0 || size > std::int64_t(0xFFFFFFFFu))
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (file.read(bytes.data(), bytes.size()) != bytes.size())
        return false;
    zelxml::Document document;
    if (!document.parse(bytes))
        return false;
    ResourceDescriptor read = descriptor;
    // A version of 0.0.0.0 is no version: such a set would never count as copied.
    if (!read.matchesMetaXml(document) || !(read.version > descriptor.version))
        return false;
    descriptor.version = read.version;
    return true;
}

ResourceManager::Session::Session(ResourceManager& manager)
    : m_manager(manager)
{
    std::lock_guard<std::mutex> lock(m_manager.m_updateMutex);
    ++m_manager.m_sessions;
}

ResourceManager::Session::~Session()
{
    std::lock_guard<std::mutex> lock(m_manager.m_updateMutex);
    if (--m_manager.m_sessions > 0)
        return;
    // Whatever changes after the last scan is seen by the next one.
    m_manager.m_tempFolder.reset();
    m_manager.m_setFolders.clear();
}

bool ResourceManager::tempFolder(ZEL::GP::Path& out)
{
    {
        std::lock_guard<std::mutex> lock(m_updateMutex);
        if (m_tempFolder) {
            out = *m_tempFolder;
            return true;
        }
    }
    if (!m_engine.getPath(10, out))
        return false;
    std::lock_guard<std::mutex> lock(m_updateMutex);
    if (m_sessions > 0)
        m_tempFolder = out;
    return true;
}

bool ResourceManager::scan(const ZEL::GP::Path& folder)
{
    const ZEL::GP::Path root = folderPath(folder.getDirectory() + folder.name + folder.extension);
    // The folder is converted once; everything the scan lists below it extends that host path.
    const auto rootHost = zel::os::toHostPath(root.fullText);
    const auto rootNames = rootHost ? zel::os::HostFolderNames::open(*rootHost) : nullptr;
    if (!rootNames) {
        // A folder that exists but cannot be listed holds nothing to collect either.
        if (root.directoryExists())
            log("ResourceManager::scan : " + root.fullText + " ", 5);
        return true;
    }
    log("ResourceManager::scan : " + root.fullText + " ", 5);
    const Session session(*this);
    const EngineDB::Batch batch(m_engineDB.get());

    // One listing of the folder finds its containers and its resources folder. The resources
    // folder is found as a look-up of its name would find it: the exact case first, else the first
    // entry of another case, hidden or not.
    static const std::string resourcesName = "PAResources";
    std::string resourcesFound;
    bool resourcesExact = false;
    std::vector<ZEL::GP::Path> containers;
    zel::os::NamedEntry entry;
    while (rootNames->next(entry)) {
        std::optional<std::uint32_t> attributes;
        if (entry.kind == zel::os::NamedEntry::Kind::Other && !(attributes = rootNames->attributes(entry)))
            continue; // gone meanwhile
        const bool isFolder = entry.kind == zel::os::NamedEntry::Kind::Folder
            || (attributes && (*attributes & zel::os::FileAttribute::Directory) != 0);
        if (isFolder) {
            if (!resourcesExact && entry.name == resourcesName) {
                resourcesFound = entry.name;
                resourcesExact = true;
            } else if (resourcesFound.empty() && equalIgnoringAsciiCase(entry.name, resourcesName)) {
                resourcesFound = entry.name;
            }
            continue;
        }
        if (!mayHaveExtension(entry.name, ".zelcnt"))
            continue;
        ZEL::GP::Path file;
        file.setDirectory(root.fullText);
        file.setFileName(entry.name, true);
        if (extensionOf(file) != "zelcnt" || !isVisible(*rootNames, entry, false))
            continue;
        file.detectFileType();
        containers.push_back(std::move(file));
    }
    for (const ZEL::GP::Path& container : containers)
        if (!scanMonolith(container))
            return false;

    if (resourcesFound.empty())
        return true;
    const ListedFolder resources{folderPath(root.fullText + resourcesFound), rootNames->pathOf(resourcesFound)};
    bool updated = true;
    forEachFolder(resources, [&](const ListedFolder& typeFolder) {
        const std::string type = folderName(typeFolder.path);
        // Type names become folder, file and table names: only the names a type may have.
        if (!validTypeName(type))
            return true;
        forEachFolder(typeFolder, [&](const ListedFolder& productFolder) {
            std::string meta;
            if (firstMetaFile(productFolder, meta)) {
                ResourceDescriptor descriptor{{}, std::string(), folderName(productFolder.path), type};
                if (readMeta(meta, descriptor) && !updateResources(productFolder.path, descriptor))
                    updated = false;
                return updated;
            }
            forEachFolder(productFolder, [&](const ListedFolder& vendorProduct) {
                ResourceDescriptor descriptor{{}, folderName(productFolder.path), folderName(vendorProduct.path), type};
                std::string vendorMeta;
                if (!firstMetaFile(vendorProduct, vendorMeta))
                    return updated;
                if (readMeta(vendorMeta, descriptor) && !updateResources(vendorProduct.path, descriptor))
                    updated = false;
                return updated;
            });
            return updated;
        });
        return updated;
    });
    return updated;
}

bool ResourceManager::updateResources(const ZEL::GP::Path& source, const ResourceDescriptor& descriptor)
{
    const std::string levelKey = resourceLevelKey(descriptor);
    const std::string set = levelKey + "(" + descriptor.type + ")";
    std::lock_guard<std::mutex> updating(m_updateMutex);
    if (m_engineDB && m_engineDB->isResourceUpToDate(descriptor)) {
        log("ResourceManager::updateResources : " + set + " resources already up-to-date (v."
                + descriptor.version.toString(4) + ")",
            5);
        return true;
    }
    const std::string targetText = m_commonFolder + descriptor.type + "\\" + resourceFolderPath(descriptor);
    const ZEL::GP::Path target = folderPath(targetText);
    // The folder holding the set: the type's, or the vendor's below it.
    const std::string parentText = targetText.substr(0, targetText.rfind('\\', targetText.size() - 2) + 1);
    bool installed = false;
    if (m_sessions > 0) {
        auto parent = m_setFolders.try_emplace(parentText, parentText).first;
        installed = installResourceFolder(source, target, descriptor, parent->second);
        // What a failed install left there is not known: listed again when needed.
        if (!installed)
            m_setFolders.erase(parent);
    } else {
        installed = installResourceFolder(source, target, descriptor);
    }
    if (!installed) {
        log("ResourceManager::updateResources : ERROR - could not update resources for " + set, 1);
        return false;
    }
    log("ResourceManager::updateResources : updating " + set + " to v." + descriptor.version.toString(4), 5);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string prefix = lowerKeyText(descriptor.type + "|" + levelKey + "|");
        bool removed = false;
        for (auto it = m_cache.lower_bound(prefix); it != m_cache.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
            it = m_cache.erase(it);
            removed = true;
        }
        if (removed)
            m_cacheFilled = false;
    }
    if (!m_engineDB || m_engineDB->setResourceVersion(descriptor) != ZEL::PA::ERROR_NO_ERROR) {
        log("ResourceManager::updateResources : ERROR - could not update engine database for " + set, 1);
        return false;
    }
    return true;
}

} // namespace ZEL::PX3
