/*
 * Finds resource values by type, location and name in files, in an SQLite table or in JSON files
 * backed by such a table. The file and database finders turn a location into a list of candidates,
 * the most specific first, and stop at the first hit. JSONDistDBResourceFinder owns one of each,
 * looks for a JSON file and falls back to the table. Each of these searches clears its output
 * first, so a failure leaves no earlier value behind.
 */
#include "engine/ResourceFinder.h"

#include <engine/ItemKeys.h>
#include <engine/JSON.h>
#include <engine/ResourceDescriptor.h>
#include <engine/SQLiteDatabase.h>

#include <gp/Path.h>
#include <gp/Text.h>
#include <oslayer/AsciiText.h>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

namespace ZEL::PX3 {

using ZEL::PA::eError;

namespace {

// Stands for an escaped separator while a location is split.
constexpr char kProtected = '\x01';

// SQL parameters cannot stand for a table name, so it goes into the statement as text. Doubling
// its quotes keeps it a single identifier: a"b becomes "a""b".
std::string quotedIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

// A part that would leave the folder it is put in: "." or "..", or one with a drive or a separator.
bool leavesFolder(const std::string& part)
{
    return part == "." || part == ".." || part.find_first_of(":\\/") != std::string::npos;
}

bool directoryExists(const std::string& folder)
{
    ZEL::GP::Path path;
    path.setDirectory(folder);
    return path.directoryExists();
}

} // namespace

// Splits at "|" but keeps an escaped "\|" inside its part, backslash included, and drops empty
// parts: "a\|b||c" gives "a\|b" and "c". A backslash before anything else, or at the end, is an
// ordinary character.
std::vector<std::string> locationParts(const std::string& location)
{
    std::string protectedText;
    for (std::size_t i = 0; i < location.size(); ++i) {
        if (location[i] == '\\' && i + 1 < location.size() && location[i + 1] == '|') {
            protectedText += kProtected;
            ++i;
        } else {
            protectedText += location[i];
        }
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= protectedText.size()) {
        // Without a further "|", find() returns npos, which min() cuts to the text's length. start
        // then becomes length + 1 and ends the loop.
        const std::size_t end = std::min(protectedText.find('|', start), protectedText.size());
        if (end > start) {
            std::string part;
            for (const char c : protectedText.substr(start, end - start))
                part += c == kProtected ? std::string("\\|") : std::string(1, c);
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

std::string lowerKeyText(std::string text)
{
    // Keys are nearly always ASCII; the Unicode case mapping is only needed beyond it.
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; })) {
        return zel::os::asciiLower(std::move(text));
    }
    try {
        ZEL::GP::toLower(text);
    } catch (const std::out_of_range&) {
        // Text that the Unicode mapping rejects still gets its ASCII letters lowered, so the
        // lookup goes on instead of throwing.
        text = zel::os::asciiLower(std::move(text));
    }
    return text;
}

ResourceFinder::ResourceFinder(std::string type, std::string firstFolder, std::string secondFolder)
    : m_type(std::move(type))
    , m_firstFolder(std::move(firstFolder))
    , m_secondFolder(std::move(secondFolder))
{
}

ResourceFinder::~ResourceFinder() = default;

// The base accepts any value; FileResourceFinder overrides this with a look at the disk, as its
// values are paths.
bool ResourceFinder::exists(const std::string&)
{
    return true;
}

std::map<std::string, std::string> ResourceFinder::items()
{
    return {};
}

FileResourceFinder::FileResourceFinder(std::string type, std::string firstFolder, std::string secondFolder,
    std::vector<std::string> extensions)
    : ResourceFinder(std::move(type), std::move(firstFolder), std::move(secondFolder))
    , m_extensions(std::move(extensions))
{
}

// Collects folders from general to specific and reverses them at the end, so the second base
// folder also comes before the first. For "a|b" with every folder present, one base gives a\b,
// a\default, a and default, in that order. The base folders must end in a separator, because the
// type is appended directly.
std::vector<std::string> FileResourceFinder::candidateFolders(const std::string& location, bool hierarchical) const
{
    std::vector<std::string> added;
    for (const std::string* folder : {&m_firstFolder, &m_secondFolder}) {
        if (folder->empty())
            continue;
        const std::string base = *folder + m_type + "\\";
        // A flat search has one candidate per base folder and does not check that it exists; an
        // empty location means the type's folder itself.
        if (!hierarchical) {
            std::string relative = location;
            std::replace(relative.begin(), relative.end(), '|', '\\');
            added.push_back(relative.empty() ? base : base + relative + "\\");
            continue;
        }
        std::string current = base;
        for (const std::string& part : locationParts(location)) {
            if (directoryExists(current + "default\\"))
                added.push_back(current + "default\\");
            current += safeFolderName(part) + "\\";
            if (directoryExists(current))
                added.push_back(current);
        }
    }
    std::reverse(added.begin(), added.end());
    return added;
}

eError FileResourceFinder::find(const std::string& location, const std::string& name, std::string& out,
    bool hierarchical)
{
    out.clear();
    if (name.empty() || leavesFolder(name))
        return ZEL::PA::ERROR_DOES_NOT_EXIST;
    // The flat search puts the location into the path as it stands, whereas the hierarchical one
    // passes each part through safeFolderName(). Here "a/../b" is split into "a", ".." and "b" and
    // turned down for its second part.
    if (!hierarchical) {
        // Unescaped, every "|", "\" and "/" separates folders here.
        std::string parts = location;
        std::replace(parts.begin(), parts.end(), '/', '|');
        std::replace(parts.begin(), parts.end(), '\\', '|');
        std::size_t start = 0;
        while (start <= parts.size()) {
            const std::size_t end = std::min(parts.find('|', start), parts.size());
            if (leavesFolder(parts.substr(start, end - start)))
                return ZEL::PA::ERROR_DOES_NOT_EXIST;
            start = end + 1;
        }
    }
    // Folders outrank extensions: with "png" before "jpg", a jpg in the most specific folder still
    // wins over a png in a more general one.
    for (const std::string& folder : candidateFolders(location, hierarchical)) {
        for (const std::string& extension : m_extensions) {
            ZEL::GP::Path path(folder + name);
            path.setExtension(lowerKeyText(extension));
            if (path.exists()) {
                out = path.fullText;
                return ZEL::PA::ERROR_NO_ERROR;
            }
        }
    }
    return ZEL::PA::ERROR_DOES_NOT_EXIST;
}

bool FileResourceFinder::exists(const std::string& value)
{
    return ZEL::GP::Path(value).exists();
}

DatabaseResourceFinder::DatabaseResourceFinder(std::string type, std::string folder)
    : ResourceFinder(std::move(type), std::move(folder), std::string())
{
}

DatabaseResourceFinder::~DatabaseResourceFinder() = default;

// For the folder "C:\R\" and the type "image" this gives "C:\R\_DatabaseResources\image\image.db".
std::string DatabaseResourceFinder::databasePath() const
{
    return m_firstFolder + "_DatabaseResources" + "\\" + m_type + "\\" + m_type + ".db";
}

// Read-only mode keeps SQLite from creating a missing file. After a failure m_database holds a
// closed database, so find() and items() try to open it again on their next call.
bool DatabaseResourceFinder::open()
{
    auto database = std::make_shared<SQLiteDatabase>();
    database->open(databasePath(), SQLITE_OPEN_READONLY);
    m_database = database;
    return m_database->isOpen();
}

// The table's counterpart of candidateFolders(): "a|b" gives "a|b", "a|default", "a" and
// "default". A hierarchical search with an empty location has no candidates and finds nothing.
std::vector<std::string> DatabaseResourceFinder::candidateLocations(const std::string& location, bool hierarchical)
{
    if (!hierarchical)
        return {location};
    std::vector<std::string> added;
    std::string prefix;
    for (const std::string& part : locationParts(location)) {
        added.push_back(prefix + "default");
        added.push_back(prefix + part);
        prefix += part + "|";
    }
    std::reverse(added.begin(), added.end());
    return added;
}

eError DatabaseResourceFinder::find(const std::string& location, const std::string& name, std::string& out,
    bool hierarchical)
{
    out.clear();
    if ((!m_database || !m_database->isOpen()) && !open())
        return ZEL::PA::ERROR_DOES_NOT_EXIST;
    const std::shared_ptr<SQLiteDatabase> database = m_database;
    const std::string sql = "SELECT Value FROM " + quotedIdentifier(m_type) + " WHERE Location = ?1 AND Name = ?2;";
    for (const std::string& candidate : candidateLocations(location, hierarchical)) {
        std::vector<std::string> values;
        if (!database->queryStrings(sql, values, {candidate, name}))
            return ZEL::PA::ERROR_DATABASE_QUERY;
        // Two rows for one location and name are ambiguous, so the search ends with an error
        // instead of picking one or trying a more general location.
        if (values.size() > 1)
            return ZEL::PA::ERROR_DATABASE_QUERY;
        if (values.size() == 1) {
            out = values.front();
            return ZEL::PA::ERROR_NO_ERROR;
        }
    }
    return ZEL::PA::ERROR_DOES_NOT_EXIST;
}

// Reads the whole table into one map; a database that cannot be opened or queried gives an empty
// one. Only rows with a positive seqidx take part, as that number is needed to decipher them.
std::map<std::string, std::string> DatabaseResourceFinder::items()
{
    std::map<std::string, std::string> items;
    if ((!m_database || !m_database->isOpen()) && !open())
        return items;
    std::vector<SQLiteItemRow> rows;
    if (!m_database->queryItemRows("SELECT Location, Name, Value, seqidx FROM " + quotedIdentifier(m_type)
                + " WHERE seqidx > 0;",
            rows))
        return items;
    for (const SQLiteItemRow& row : rows) {
        const auto seqidx = std::uint64_t(row.seqidx);
        // The key index depends on both the row's seqidx and the column, so each cell must be
        // paired with its own column constant.
        const std::string value = decipherItemCell(row.Value, resourceItemKeyIndex(seqidx, ItemValueColumn));
        const std::string name = decipherItemCell(row.Name, resourceItemKeyIndex(seqidx, ItemNameColumn));
        const std::string location = decipherItemCell(row.Location, resourceItemKeyIndex(seqidx, ItemLocationColumn));
        const std::string key = lowerKeyText(m_type + "|" + location + "|" + name + "|");
        // Each value is stored under two keys. Type "Image", location "A|B" and name "Logo" give
        // "image|a|b|logo|0" and "image|a|b|logo|1". emplace() keeps the first value if a later
        // row has the same key.
        items.emplace(key + "0", value);
        items.emplace(key + "1", value);
    }
    return items;
}

// The strings are copied, not moved, because the base and both finders need them. The file finder
// gets "dist_database" as its type, which frees the real type to serve as the file name.
JSONDistDBResourceFinder::JSONDistDBResourceFinder(std::string type, std::string firstFolder, std::string secondFolder)
    : ResourceFinder(type, firstFolder, secondFolder)
    , m_database(std::make_unique<DatabaseResourceFinder>(type, firstFolder))
    , m_files(std::make_unique<FileResourceFinder>("dist_database", firstFolder, secondFolder,
          std::vector<std::string>{"json"}))
{
}

JSONDistDBResourceFinder::~JSONDistDBResourceFinder() = default;

eError JSONDistDBResourceFinder::find(const std::string& location, const std::string& name, std::string& out,
    bool hierarchical)
{
    out.clear();
    std::string file;
    // The type is passed as the name here: for type "presets" and location "a", a flat search
    // looks for dist_database\a\presets.json.
    if (m_files->find(location, m_type, file, hierarchical) == ZEL::PA::ERROR_NO_ERROR) {
        JSON::ObjectBase* root = nullptr;
        const bool parsed = JSON::parseFile(root, ZEL::GP::Path(file));
        // Takes over the raw pointer before the result is tested, so a tree is deleted on each way
        // out, even if parsing failed.
        std::unique_ptr<JSON::ObjectBase> tree(root);
        const auto* object = dynamic_cast<const JSON::Object*>(tree.get());
        std::string value;
        if (parsed && object != nullptr && object->getString(name, value)) {
            out = value;
            return ZEL::PA::ERROR_NO_ERROR;
        }
    }
    // Reached when there is no file, when it does not parse to an object, or when it has no string
    // of that name. Only the first JSON file found is read; more general ones are not tried.
    return m_database->find(location, name, out, hierarchical);
}

std::map<std::string, std::string> JSONDistDBResourceFinder::items()
{
    // Lists the table's items alone; values from the JSON files, which find() prefers, are not
    // among them.
    return m_database->items();
}

} // namespace ZEL::PX3
