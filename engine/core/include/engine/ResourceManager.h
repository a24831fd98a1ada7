#pragma once

#include "engine/ResourceTypeDescriptor.h"

#include <engine/EngineError.h>
#include <engine/ResourceDescriptor.h>
#include <engine/SupportsLogging.h>

#include <gp/Path.h>
#include <oslayer/Files.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ZEL::PX3 {

class EngineDB;
class EngineServices;
class ResourceFinder;

// The entries of a folder of the common resource folder that holds sets (a type's folder, or a
// vendor's below it), listed once for a whole scan and kept up to date with what the scan's own
// installs make, remove and rename there: each set would list the whole folder again otherwise.
class SetFolderEntries {
public:
    explicit SetFolderEntries(const std::string& windowsFolder)
        : m_entries(windowsFolder)
    {
    }

    // zel::os::FolderEntries::hostPath with the changes below applied.
    bool hostPath(const std::string& name, std::string& out);
    // Whether an entry of that name (in any case) is there.
    bool exists(const std::string& name);
    // The entry `name` was made in exactly that case; every case of `name` was removed.
    void made(const std::string& name) { m_changed[foldedName(name)] = name; }
    void removed(const std::string& name) { m_changed[foldedName(name)] = std::nullopt; }

private:
    static std::string foldedName(const std::string& name);

    zel::os::FolderEntries m_entries;
    // ASCII-lowercased name -> the name the entry has now; none when it is gone.
    std::map<std::string, std::optional<std::string>> m_changed;
};

// The engine's resources: one finder per resource type answering look-ups (cached), and the
// collection of the resource sets that products ship into the common resource folder, each set's
// version kept in the engine database. Look-ups, registrations and cache changes hold one mutex;
// scans touch the file system and the engine database on the calling thread.
class ResourceManager : public SupportsLogging {
public:
    // The common folder is `folder` (ending in a backslash), or the shared documents folder's
    // "ZEL Resources\" when it is empty; the local folder is the user's "Velmora\Shared\Resources\".
    // The engine gives the temporary folder (path kind 10) for container extraction.
    ResourceManager(std::shared_ptr<EngineDB> engineDB, const std::string& folder, EngineServices& engine);
    ~ResourceManager() override;

    // 0, or 12 for a type name outside [A-Za-z0-9_]{1,32} (it names folders, files and tables), a
    // file type without extensions or an unknown storage type. A type added again replaces its finder.
    ZEL::PA::eError addResourceTypeFromDescriptor(const ResourceTypeDescriptor& descriptor);
    // 0 with the file path or value, 18 when there is none (or no finder for the type), 25 for a
    // failing or ambiguous database query. A location beginning with "|Velmora|" or "|" addresses
    // the same resources without that prefix.
    ZEL::PA::eError getResource(const std::string& type, const std::string& location, const std::string& name,
        std::string& out, bool hierarchical);

    // Collects the resource sets of a folder: its ".zelcnt" containers, then its "PAResources"
    // tree. False when a container could not be extracted in full or a set not be updated; true
    // also for a folder that does not exist.
    bool scan(const ZEL::GP::Path& folder);
    // Extracts the container's resource items into a new private folder and scans that.
    bool scanMonolith(const ZEL::GP::Path& container);
    // Copies the set from `source` unless the engine database holds its version or a newer one.
    bool updateResources(const ZEL::GP::Path& source, const ResourceDescriptor& descriptor);

    // While one lives, scans keep what they resolve once: the temporary folder and the listings
    // of the folders that sets are installed into (changed only by the installs, which see each
    // other's changes). A scan holds one itself; a caller running many scans holds one for all.
    class Session {
    public:
        explicit Session(ResourceManager& manager);
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

    private:
        ResourceManager& m_manager;
    };

    const std::string& commonFolder() const { return m_commonFolder; }
    const std::string& localFolder() const { return m_localFolder; }
    bool cacheFilled() const;
    std::size_t cacheSize() const;

private:
    // Holding m_mutex.
    void fillCache();
    // The set's ".meta" file (found by the scan, by its host path) read into the descriptor.
    bool readMeta(const std::string& metaHost, ResourceDescriptor& descriptor) const;
    // The engine's temporary folder, asked once per session.
    bool tempFolder(ZEL::GP::Path& out);

    std::shared_ptr<EngineDB> m_engineDB;
    EngineServices& m_engine;
    mutable std::mutex m_mutex;
    // One set is updated at a time: two resource scans may meet on the same set. Also guards
    // what sessions keep.
    std::mutex m_updateMutex;
    int m_sessions = 0;
    std::optional<ZEL::GP::Path> m_tempFolder;
    std::map<std::string, SetFolderEntries> m_setFolders; // by folder text
    std::map<std::string, std::shared_ptr<ResourceFinder>> m_finders;
    std::map<std::string, std::string> m_cache;
    std::string m_commonFolder;
    std::string m_localFolder;
    bool m_cacheFilled = false;
};

// The folders one scan has made sure of, so that each is created (and probed) once: the files of a
// set mostly share their folders.
class ScanFolders {
public:
    ScanFolders() = default;
    // For a new folder that only this scan writes into (`hostRoot`, the host form of
    // `windowsRoot`): everything below it is what was made here, so names are matched as Windows
    // matches them (ASCII case ignored) from that record instead of from the disk.
    ScanFolders(std::string windowsRoot, std::string hostRoot)
        : m_windowsRoot(std::move(windowsRoot))
        , m_hostRoot(std::move(hostRoot))
    {
    }

    // createFolderPath, once per folder text; true when the folder exists.
    bool create(const std::string& windowsFolder);
    // A folder the caller made itself.
    void made(const std::string& windowsFolder) { m_made.insert(windowsFolder); }

    bool hasHostRoot() const { return !m_hostRoot.empty(); }
    // With a host root: the host path of the file whose parts below the root are `parts` (the last
    // one the file's name), its folders created; false when a folder cannot be made.
    bool hostFile(const std::vector<std::string>& parts, std::string& out, bool folder = false);
    // With a host root: removes every file and folder hostFile made below it, deepest first;
    // false at the first that would not go.
    bool removeMade() const;

private:
    std::set<std::string> m_made;
    std::string m_windowsRoot;
    std::string m_hostRoot;
    struct Made {
        std::string host;
        bool folder = false;
    };
    std::map<std::string, Made> m_hosts; // ASCII-lowercased relative text -> what was made there
};

// Builds the staging folder "<target without its backslash>_<version>\" from the source's files
// (no ".meta"; folders in their safe form, extensions lower-cased), replaces the target with it and
// writes the set's meta file "<safe name>.meta" into it. False at the first step that fails.
bool installResourceFolder(const ZEL::GP::Path& source, const ZEL::GP::Path& target,
    const ResourceDescriptor& descriptor);
// The same with the listing of the target's folder that the caller keeps (changes made are
// recorded in it; after a failure it may be wrong).
bool installResourceFolder(const ZEL::GP::Path& source, const ZEL::GP::Path& target,
    const ResourceDescriptor& descriptor, SetFolderEntries& targetFolder);

// Copies one container item named ".PAResources|..." to <target>PAResources\... and counts it as
// a resource file (`resources`) and, once written, as extracted (`extracted`). An item becomes a
// file only when every "|" part is non-empty, not "." or "..", and holds no ":", "/" or "\"; a
// refused item is counted but not extracted.
void extractResourceItem(const ZEL::GP::Path& container, const std::string& item, const std::string& target,
    std::uint32_t& resources, std::uint32_t& extracted, ScanFolders& folders);

} // namespace ZEL::PX3
