/*
 * Answers which categories belong to an item and which products to a category, for device types 0
 * to 7. CategoryDB opens an SQLite file read-only and keeps it open only if it validates; a pass
 * over the item tables then pairs enciphered cells with their plain text, so lookups work by
 * either form. JSONDistDBCategoryCache copies those categories, and the ones from categories.json
 * files beside the database, into one table in memory when it is constructed. Its queries then
 * read that table alone. Failures surface as closed databases, false or error codes, not as
 * exceptions from these classes.
 */
#include "engine/CategoryDB.h"

#include <engine/ItemKeys.h>
#include <engine/JSON.h>
#include <engine/MakerCompany.h>

#include <gp/DirectoryIterator.h>
#include <gp/Path.h>

#include <sqlite3.h>

#include <algorithm>
#include <set>

namespace ZEL::PX3 {

using ZEL::PA::eError;

const std::map<std::int32_t, std::string>& categoryDeviceTypes()
{
    // Each name serves twice: as the item table's name in the category database and as the
    // device_type text in the cache. Changing one here breaks both lookups.
    static const std::map<std::int32_t, std::string> types{{0, "Projects"}, {1, "Groups"}, {2, "Instruments"},
        {3, "FX"}, {4, "Sounds"}, {5, "Samples"},
        {6, "Loops"}, {7, "Oneshots"}};
    return types;
}

// An unknown type gives false and leaves name as it was.
bool categoryDeviceTypeName(std::int32_t deviceType, std::string& name)
{
    const auto found = categoryDeviceTypes().find(deviceType);
    if (found == categoryDeviceTypes().end())
        return false;
    name = found->second;
    return true;
}

// Copies the well-formed sequences and drops the other bytes, so the result can be shorter than
// the input but not longer.
std::string keepWellFormedUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        // A length still 0 after the tests marks a byte that cannot begin a sequence: 0x80 to 0xC1
        // and 0xF5 to 0xFF. The value in lowest is the smallest code point that needs that many
        // bytes, which exposes overlong forms.
        std::size_t length = 0;
        std::uint32_t lowest = 0;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, lowest = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, lowest = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, lowest = 0x10000;
        // Checking the length against the end first keeps the loop below from reading past a
        // sequence cut off by the end of the text.
        bool good = length != 0 && i + length <= size;
        // The mask strips the length bits from the lead byte. For C3 A9 the length is 2, the mask
        // 0x1F, so code starts at 3 and becomes (3 << 6) | 0x29 = 0xE9.
        std::uint32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; good && k < length; ++k) {
            good = (bytes[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond U+10FFFF are malformed too.
        good = good && code >= lowest && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (good) {
            out.append(text, i, length);
            i += length;
        } else {
            ++i; // a malformed lead byte is dropped alone; what follows is judged afresh
        }
    }
    return out;
}

namespace {

// SQL cannot bind a table name as a parameter, so it is put into the statement text, in brackets.
// An unknown type gives "[]", hence the range checks in the callers that take a type from outside.
std::string tableOf(std::int32_t deviceType)
{
    std::string name;
    categoryDeviceTypeName(deviceType, name);
    return "[" + name + "]";
}

} // namespace

CategoryDB::CategoryDB(const std::string& path)
    : SupportsLogging(0)
{
    // A file that cannot be opened, or fails validation, leaves the object usable but closed;
    // later calls find that out through isOpen or a failing query.
    if (m_db.open(path, SQLITE_OPEN_READONLY) && !validate()) {
        log("CategoryDB: the category database does not validate: " + path, 1);
        m_db.close();
    }
}

CategoryDB::~CategoryDB() = default;

// Checks structure through queries: each item table must join with Categories, category ids must
// be unique, and no item may refer to an unknown category. The names read first are discarded;
// what counts is that the join runs.
bool CategoryDB::validate()
{
    std::vector<std::string> names;
    for (std::int32_t type = firstItemTable; type <= lastItemTable; ++type) {
        const std::string table = tableOf(type);
        if (!m_db.queryStrings("SELECT DISTINCT Categories.CategoryName FROM Categories INNER JOIN " + table + " ON Categories.CategoryID = " + table + ".CategoryID ORDER BY Categories.CategoryName ASC;",
                names))
            return false;
    }
    std::int32_t rows = 0, ids = -1;
    // COUNT(DISTINCT) skips NULL and repeated ids, so ids 1, 2, 2 give 3 rows against 2 ids and
    // the database is refused.
    if (!m_db.queryInt("SELECT COUNT(*) FROM Categories;", rows) || !m_db.queryInt("SELECT COUNT(DISTINCT CategoryID) FROM Categories;", ids) || rows != ids)
        return false;
    for (std::int32_t type = firstItemTable; type <= lastItemTable; ++type) {
        const std::string table = tableOf(type);
        std::int32_t used = 0, known = -1;
        // The inner join loses ids that Categories lacks: a table using 1, 2 and 9 where only 1
        // and 2 exist gives used 3 and known 2.
        if (!m_db.queryInt("SELECT COUNT(DISTINCT CategoryID) FROM " + table + ";", used) || !m_db.queryInt("SELECT COUNT(DISTINCT " + table + ".CategoryID) FROM " + table + " INNER JOIN Categories ON Categories.CategoryID = " + table + ".CategoryID;", known) || used != known)
            return false;
    }
    return true;
}

void CategoryDB::loadItems()
{
    for (std::int32_t type = firstItemTable; type <= lastItemTable && m_db.isOpen(); ++type) {
        // Rows with a positive seqidx are deciphered, with that number as an input; other rows get
        // no alias here and stand for themselves.
        sqlite3_stmt* statement = m_db.prepare("SELECT Item, seqidx FROM " + tableOf(type) + " WHERE seqidx > 0;");
        if (statement == nullptr)
            continue;
        std::vector<std::pair<std::int64_t, std::string>> rows;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            // SQLite's text pointer lasts only until the next step or the finalize, so the text is
            // copied at once; NULL becomes an empty string.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            rows.emplace_back(sqlite3_column_int64(statement, 1), text ? text : "");
        }
        finalizeStatement(statement);
        // A table that did not read to its end is left out whole.
        if (step != SQLITE_DONE)
            continue;
        for (const auto& [seqidx, stored] : rows)
            m_aliases.insert(Alias{stored, keepWellFormedUtf8(decipherItemCell(stored, std::uint64_t(seqidx)))});
    }
    // Set even when tables were skipped or the database is closed, so the callers that load on
    // demand do not try again.
    m_itemsLoaded = true;
}

// Text without an alias comes back unchanged. That covers items stored plainly, but also all items
// as long as loadItems has not run.
std::string CategoryDB::plainItem(const std::string& stored) const
{
    const auto& byStored = m_aliases.get<ByStored>();
    const auto found = byStored.find(stored);
    return found == byStored.end() ? stored : found->plain;
}

// Gives the cells as they are stored, enciphered ones included; importItems turns them into plain
// text afterwards.
bool CategoryDB::storedItems(std::int32_t deviceType, std::vector<std::string>& out)
{
    const std::string table = tableOf(deviceType);
    return m_db.queryStrings("SELECT DISTINCT " + table + ".Item     FROM " + table + "     ORDER BY " + table + ".Item ASC;",
        out);
}

// Adds to the map without clearing it. After a false the map may hold part of the table, so the
// caller must discard it.
bool CategoryDB::categoriesByPlainItem(std::int32_t deviceType, std::map<std::string, std::set<std::string>>& out)
{
    if (!m_itemsLoaded)
        loadItems();
    if (deviceType < firstItemTable || deviceType > lastItemTable || !m_db.isOpen())
        return false;
    const std::string table = tableOf(deviceType);
    sqlite3_stmt* statement = m_db.prepare("SELECT DISTINCT " + table + ".Item, Categories.CategoryName FROM Categories INNER JOIN " + table + " ON Categories.CategoryID = " + table + ".CategoryID;");
    if (statement == nullptr)
        return false;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* item = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const auto* category = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        const std::string stored = item ? item : "";
        // A row counts for the item itself and, when it is an enciphered form, for its plain text.
        out[stored].insert(category ? category : "");
        // Different stored forms with the same plain text merge here: if two cells both decipher
        // to "Kick" under categories A and B, the entry "Kick" holds both.
        const std::string plain = plainItem(stored);
        if (plain != stored)
            out[plain].insert(category ? category : "");
    }
    finalizeStatement(statement);
    // The loop also ends on an error, and only SQLITE_DONE tells that the whole table was read.
    return step == SQLITE_DONE;
}

// Finds an item by its plain text or by its stored form. The list in out is replaced only on
// success; an item without categories answers ERROR_DOES_NOT_EXIST.
eError CategoryDB::getItemCategories(const std::string& item, std::int32_t deviceType, std::vector<std::string>& out)
{
    if (!m_itemsLoaded)
        loadItems();
    if (deviceType < firstItemTable || deviceType > lastItemTable)
        return ZEL::PA::ERROR_DATABASE_QUERY;
    // The item itself comes first, which matches cells stored plainly; then come the stored forms
    // that decipher to it, as the table can be searched only by what it stores.
    SQLiteBindings names{item};
    const auto range = m_aliases.get<ByPlain>().equal_range(item);
    for (auto alias = range.first; alias != range.second; ++alias)
        names.emplace_back(alias->stored);
    std::string placeholders;
    // Numbers one placeholder per name, in the order of the bindings: three names give "?1, ?2,
    // ?3".
    for (std::size_t i = 0; i < names.size(); ++i)
        placeholders += (i ? ", ?" : "?") + std::to_string(i + 1);
    const std::string table = tableOf(deviceType);
    std::vector<std::string> categories;
    if (!m_db.queryStrings("SELECT DISTINCT Categories.CategoryName FROM Categories INNER JOIN " + table + " ON Categories.CategoryID = " + table + ".CategoryID WHERE " + table + ".Item IN (" + placeholders + ") ORDER BY Categories.CategoryName ASC;",
            categories, names))
        return ZEL::PA::ERROR_DATABASE_QUERY;
    if (categories.empty())
        return ZEL::PA::ERROR_DOES_NOT_EXIST;
    out = std::move(categories);
    return ZEL::PA::ERROR_NO_ERROR;
}

JSONDistDBCategoryCache::JSONDistDBCategoryCache(const std::string& folder, const std::string& categoryDbPath)
    : SupportsLogging(0)
    , m_folder(folder)
    , m_categoryDB(std::make_unique<CategoryDB>(categoryDbPath))
{
    if (!m_memory.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return;
    // NOCASE makes vendor, product and device type compare without regard to ASCII case, while
    // category must match exactly.
    m_tableMade = m_memory.execute("CREATE TABLE categories (vendor TEXT COLLATE NOCASE, product TEXT COLLATE NOCASE, "
                                   "device_type TEXT COLLATE NOCASE, category TEXT);")
        && m_memory.execute("CREATE INDEX categories_1 ON categories (device_type, category);");
    // Without a valid category database the JSON files are not imported either, and the table
    // stays empty.
    if (!m_tableMade || !m_categoryDB->isOpen())
        return;
    // Both imports in one transaction: the same rows, one commit.
    const bool transaction = m_memory.execute("BEGIN;");
    importItems();
    importDistDatabases(categoryDbPath);
    // COMMIT is sent only if BEGIN worked; otherwise each insert has already committed by itself.
    if (transaction)
        m_memory.execute("COMMIT;");
}

JSONDistDBCategoryCache::~JSONDistDBCategoryCache() = default;

void JSONDistDBCategoryCache::importItems()
{
    if (!m_categoryDB->itemsLoaded())
        m_categoryDB->loadItems();
    // Items of the category database carry no vendor, so they are filed under this name, the same
    // one productCategories asks for.
    const std::string& maker = makerCompanyName();
    for (std::int32_t type = firstItemTable; type <= lastItemTable; ++type) {
        std::vector<std::string> items;
        if (!m_categoryDB->storedItems(type, items) || items.empty())
            continue;
        // Every item's categories from one pass over the table: the same rows as a question per
        // item, which would scan the table once for each.
        std::map<std::string, std::set<std::string>> categoriesOf;
        if (!m_categoryDB->categoriesByPlainItem(type, categoriesOf))
            continue;
        // Must come after categoriesByPlainItem and before the sort: the map is searched by plain
        // text, and stored forms that share one plain text become equal only now.
        for (std::string& item : items)
            item = m_categoryDB->plainItem(item);
        std::sort(items.begin(), items.end());
        // std::unique removes adjacent equals only, which is why the sort precedes it. A repeated
        // item would have its categories inserted twice.
        items.erase(std::unique(items.begin(), items.end()), items.end());
        std::string typeName;
        categoryDeviceTypeName(type, typeName);
        for (const std::string& item : items) {
            const auto found = categoriesOf.find(item);
            // An item whose rows join no category has no entry in the map and gets no row.
            if (found == categoriesOf.end())
                continue;
            for (const std::string& category : found->second)
                insertCategory(maker, item, typeName, category);
        }
    }
}

// Searches the dist_database folder beside the category database, with its subfolders; when the
// folder is missing there is nothing to import.
void JSONDistDBCategoryCache::importDistDatabases(const std::string& categoryDbPath)
{
    ZEL::GP::Path folder(ZEL::GP::Path(categoryDbPath).getDirectory() + "dist_database\\");
    if (!folder.directoryExists())
        return;
    ZEL::GP::DirectoryIterator walk(nullptr, folder, ZEL::GP::DirectoryIterator::Descend);
    for (ZEL::GP::Path entry; walk.next(entry);)
        if (entry.kind == ZEL::GP::Path::File && entry.getName() == "categories.json")
            importCategoriesFile(entry);
}

// Inserts one row per category: a file with Vendor V, Product P and one CategoryDB entry of
// FileType "Sounds" with Categories "Bass" and "Lead" gives two rows. A file lacking one of the
// three top members adds nothing, while an incomplete entry is skipped alone.
void JSONDistDBCategoryCache::importCategoriesFile(const ZEL::GP::Path& file)
{
    JSON::ObjectBase* parsed = nullptr;
    if (!JSON::parseFile(parsed, file))
        return;
    // Takes ownership of the parsed tree, so the early return below frees it too.
    const std::unique_ptr<JSON::ObjectBase> root(parsed);
    const auto* object = dynamic_cast<const JSON::Object*>(root.get());
    std::string vendor, product;
    std::shared_ptr<JSON::Array> kinds;
    if (object == nullptr || !object->getString("Vendor", vendor) || !object->getString("Product", product) || !object->getArray("CategoryDB", kinds))
        return;
    for (std::size_t i = 0; i < kinds->size(); ++i) {
        std::shared_ptr<JSON::Object> kind;
        std::string fileType;
        std::shared_ptr<JSON::Array> categories;
        if (!kinds->getObject(i, kind) || !kind->getString("FileType", fileType) || !kind->getArray("Categories", categories))
            continue;
        for (std::size_t c = 0; c < categories->size(); ++c) {
            // FileType goes in as device_type unchecked, so queries by a device type's name find
            // these rows only if the file uses the same name, in whatever case.
            std::string category;
            if (categories->getString(c, category))
                insertCategory(vendor, product, fileType, category);
        }
    }
}

bool JSONDistDBCategoryCache::insertCategory(const std::string& vendor, const std::string& product,
    const std::string& deviceType, const std::string& category)
{
    // Bound values let names contain quotes without altering the statement. The table has no
    // unique constraint, so equal rows are accepted.
    return m_memory.isOpen() && m_memory.execute("INSERT INTO categories (vendor, product, device_type, category) VALUES (?1, ?2, ?3, ?4);", {vendor, product, deviceType, category});
}

// A count of 0 can also mean that the query failed.
std::size_t JSONDistDBCategoryCache::rows()
{
    std::int32_t count = 0;
    return m_memory.queryInt("SELECT COUNT(*) FROM categories;", count) ? std::size_t(count) : 0;
}

// The queries below share this ending: rows are gathered apart and moved to out on success, so an
// error leaves the caller's list alone.
eError JSONDistDBCategoryCache::select(const std::string& sql, const SQLiteBindings& values,
    std::vector<std::string>& out, bool emptyIsError)
{
    std::vector<std::string> rows;
    if (!m_memory.queryStrings(sql, rows, values))
        return ZEL::PA::ERROR_DATABASE_QUERY;
    if (rows.empty() && emptyIsError)
        return ZEL::PA::ERROR_DOES_NOT_EXIST;
    out = std::move(rows);
    return ZEL::PA::ERROR_NO_ERROR;
}

eError JSONDistDBCategoryCache::productCategories(const std::string& product, const std::string& deviceType,
    std::vector<std::string>& out)
{
    // Restricted to the maker's own products; one known only under another vendor answers
    // ERROR_DOES_NOT_EXIST.
    return select("SELECT DISTINCT category FROM categories WHERE device_type = ?1 AND product = ?2 AND vendor = ?3;",
        {deviceType, product, makerCompanyName()}, out, true);
}

eError JSONDistDBCategoryCache::deviceTypeCategories(const std::string& deviceType, std::vector<std::string>& out)
{
    // Unlike the other queries, no rows count as success here, with an empty list.
    return select("SELECT DISTINCT category FROM categories WHERE device_type = ?1;", {deviceType}, out, false);
}

eError JSONDistDBCategoryCache::categoryProducts(const std::string& category, const std::string& deviceType,
    std::vector<std::string>& out, bool withVendor)
{
    // With the vendor, a product P of vendor V reads "|V|P". The statement sets no order, so
    // callers must not rely on one.
    return select(std::string("SELECT ") + (withVendor ? "'|' || vendor || '|' || product" : "product") + " FROM categories WHERE device_type = ?1 AND category = ?2;",
        {deviceType, category}, out, true);
}

eError JSONDistDBCategoryCache::deviceTypeProducts(const std::string& deviceType, std::vector<std::string>& out,
    bool withVendor)
{
    // Sorts by vendor even where the output leaves it out: product Zed of vendor A comes before
    // product Alpha of vendor B.
    return select(withVendor ? "SELECT DISTINCT '|' || vendor || '|' || product FROM categories WHERE device_type = ?1 "
                               "ORDER BY vendor ASC, product ASC;"
                             : "SELECT DISTINCT product FROM categories WHERE device_type = ?1 ORDER BY vendor ASC, product ASC;",
        {deviceType}, out, true);
}

} // namespace ZEL::PX3
