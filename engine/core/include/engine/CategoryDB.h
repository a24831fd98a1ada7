#pragma once

#include <engine/EngineError.h>
#include <engine/SQLiteDatabase.h>
#include <engine/SupportsLogging.h>

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ZEL::GP {
class Path;
}

namespace ZEL::PX3 {

// Device types by number, each the name of its rows' device type: 0 "Projects" to 7 "Oneshots".
// The category database holds an item table for 1 to 7; "Projects" rows come from
// "categories.json" files only.
const std::map<std::int32_t, std::string>& categoryDeviceTypes();
// False for a number outside the map.
bool categoryDeviceTypeName(std::int32_t deviceType, std::string& name);
constexpr std::int32_t firstItemTable = 1;
constexpr std::int32_t lastItemTable = 7;

// Only the well-formed UTF-8 sequences of the text: deciphered items may hold any bytes.
std::string keepWellFormedUtf8(const std::string& text);

// The maker's category database, read only: a "Categories" table (CategoryID, CategoryName) and
// one item table per device type (Item, CategoryID, seqidx; a row with seqidx above 0 holds its
// item enciphered). A file that fails the validation is closed again: every query then fails.
class CategoryDB : public SupportsLogging {
public:
    explicit CategoryDB(const std::string& path);
    ~CategoryDB() override;

    bool isOpen() const { return m_db.isOpen(); }

    // Deciphers the enciphered items of every table once; tables that cannot be read are left out.
    void loadItems();
    bool itemsLoaded() const { return m_itemsLoaded; }
    // The plain text of a stored item, or the text itself when it is not an enciphered one.
    std::string plainItem(const std::string& stored) const;

    // The distinct categories, ascending, of the rows of the device type's item table whose item
    // is the given text or one of its enciphered forms: 0, 18 for none, 25 when the query fails
    // (also for a closed database and a device type without an item table).
    ZEL::PA::eError getItemCategories(const std::string& item, std::int32_t deviceType, std::vector<std::string>& out);
    // The categories of every item of the table, by the item's text and by its plain text: what
    // getItemCategories answers for each, from one query; false when it fails.
    bool categoriesByPlainItem(std::int32_t deviceType, std::map<std::string, std::set<std::string>>& out);
    // The distinct stored items of an item table, ascending; false when the query fails.
    bool storedItems(std::int32_t deviceType, std::vector<std::string>& out);

private:
    bool validate();

    struct Alias {
        std::string stored;
        std::string plain;
    };
    struct ByPlain {};
    struct ByStored {};
    using Aliases = boost::multi_index_container<
        Alias, boost::multi_index::indexed_by<boost::multi_index::ordered_non_unique<boost::multi_index::tag<ByPlain>, boost::multi_index::member<Alias, std::string, &Alias::plain>>, boost::multi_index::ordered_non_unique<boost::multi_index::tag<ByStored>, boost::multi_index::member<Alias, std::string, &Alias::stored>>>>;

    SQLiteDatabase m_db;
    Aliases m_aliases;
    bool m_itemsLoaded = false;
};

// The engine's category table: one in-memory table "categories" (vendor, product, device_type,
// compared without case; category, exact) filled once from the category database and from every
// "categories.json" below its folder's "dist_database\". No lock of its own: the engine
// serialises its users.
class JSONDistDBCategoryCache : public SupportsLogging {
public:
    // Both imports run here, to their end, when the table could be made and the category
    // database is open.
    JSONDistDBCategoryCache(const std::string& folder, const std::string& categoryDbPath);
    ~JSONDistDBCategoryCache() override;

    void importItems();
    void importDistDatabases(const std::string& categoryDbPath);
    void importCategoriesFile(const ZEL::GP::Path& file);
    bool insertCategory(const std::string& vendor, const std::string& product, const std::string& deviceType,
        const std::string& category);

    // The four questions, on the device type's text; each 0, 18 for none (the categories of a
    // device type answer 0 also for none), 25 when the query fails.
    ZEL::PA::eError productCategories(const std::string& product, const std::string& deviceType,
        std::vector<std::string>& out);
    ZEL::PA::eError deviceTypeCategories(const std::string& deviceType, std::vector<std::string>& out);
    ZEL::PA::eError categoryProducts(const std::string& category, const std::string& deviceType,
        std::vector<std::string>& out, bool withVendor);
    ZEL::PA::eError deviceTypeProducts(const std::string& deviceType, std::vector<std::string>& out, bool withVendor);

    const std::string& folder() const { return m_folder; }
    std::size_t rows();

private:
    ZEL::PA::eError select(const std::string& sql, const SQLiteBindings& values, std::vector<std::string>& out,
        bool emptyIsError);

    std::string m_folder;
    std::unique_ptr<CategoryDB> m_categoryDB;
    SQLiteDatabase m_memory;
    bool m_tableMade = false;
};

} // namespace ZEL::PX3
