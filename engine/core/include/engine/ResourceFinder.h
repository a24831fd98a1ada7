#pragma once

#include <engine/EngineError.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ZEL::PX3 {

class SQLiteDatabase;

// Finds the resources of one type. Locations are key texts whose parts are separated by "|"
// (an escaped "\|" stays inside its part). Not thread-safe: the resource manager serialises its
// finders.
class ResourceFinder {
public:
    ResourceFinder(std::string type, std::string firstFolder, std::string secondFolder);
    virtual ~ResourceFinder();
    ResourceFinder(const ResourceFinder&) = delete;
    ResourceFinder& operator=(const ResourceFinder&) = delete;

    // 0 with the value (a file path or a text), else 18 (or 25 for a failing or ambiguous database
    // query) with the value empty.
    virtual ZEL::PA::eError find(const std::string& location, const std::string& name, std::string& out,
        bool hierarchical) = 0;
    // Whether a value found earlier still holds.
    virtual bool exists(const std::string& value);
    // Every resource the finder can list, by look-up cache key.
    virtual std::map<std::string, std::string> items();

    const std::string& type() const { return m_type; }

protected:
    std::string m_type;
    std::string m_firstFolder;
    std::string m_secondFolder;
};

// The parts of a location: split at "|" with escaped separators kept in their part, empty parts
// dropped.
std::vector<std::string> locationParts(const std::string& location);
// Lower-cased as the look-up cache keys are; malformed UTF-8 folds ASCII letters only.
std::string lowerKeyText(std::string text);

// Files named after the resource with one of the type's extensions, below
// <folder>\<type>\<location folders>\ in the local folder before the common one.
class FileResourceFinder : public ResourceFinder {
public:
    FileResourceFinder(std::string type, std::string firstFolder, std::string secondFolder,
        std::vector<std::string> extensions);

    // A location is refused (18) without the hierarchical flag when one of its parts is "." or
    // "..", or holds a drive; a name that is no plain file name is refused likewise. Either would
    // reach outside the resource folders.
    ZEL::PA::eError find(const std::string& location, const std::string& name, std::string& out,
        bool hierarchical) override;
    bool exists(const std::string& value) override;

    // The folders tried, most specific first.
    std::vector<std::string> candidateFolders(const std::string& location, bool hierarchical) const;

private:
    std::vector<std::string> m_extensions;
};

// Values of a table named after the type in <common folder>\_DatabaseResources\<type>\<type>.db,
// with the columns Location, Name, Value and seqidx (rows above seqidx 0 enciphered).
class DatabaseResourceFinder : public ResourceFinder {
public:
    DatabaseResourceFinder(std::string type, std::string folder);
    ~DatabaseResourceFinder() override;

    ZEL::PA::eError find(const std::string& location, const std::string& name, std::string& out,
        bool hierarchical) override;
    std::map<std::string, std::string> items() override;

    // Opens the database read-only anew; a look-up in progress keeps the one it started with.
    bool open();
    std::string databasePath() const;
    // The locations tried, most specific first.
    static std::vector<std::string> candidateLocations(const std::string& location, bool hierarchical);

private:
    std::shared_ptr<SQLiteDatabase> m_database;
};

// A value of a JSON object file "<type>.json" among the "dist_database" files, else of the type's
// database.
class JSONDistDBResourceFinder : public ResourceFinder {
public:
    JSONDistDBResourceFinder(std::string type, std::string firstFolder, std::string secondFolder);
    ~JSONDistDBResourceFinder() override;

    ZEL::PA::eError find(const std::string& location, const std::string& name, std::string& out,
        bool hierarchical) override;
    std::map<std::string, std::string> items() override;

private:
    std::unique_ptr<DatabaseResourceFinder> m_database;
    std::unique_ptr<FileResourceFinder> m_files;
};

} // namespace ZEL::PX3
