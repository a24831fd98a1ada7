// The category database, the category table built from it and from "categories.json" files, and
// the engine's category questions.
#include "EngineFixture.h"
#include "ResourceTables.h"

#include "engine/CategoryDB.h"
#include "engine/ResourceManager.h"

#include <oslayer/HostPath.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

using namespace ZEL::PX3;
using namespace ZEL::PA;
using engine_test::EngineTest;

namespace {

struct ItemRow {
    std::string item;
    std::int64_t categoryId = 0;
    std::int64_t seqidx = 0; // above 0: stored enciphered under the key of this index
};

// A category database as the maker's tools write it. Tables left out of `items` are made empty;
// those named in `missing` are not made at all.
struct CategoryFile {
    // Pairs rather than a map, so that a test can give two categories the same id.
    std::vector<std::pair<std::int64_t, std::string>> categories;
    std::map<std::string, std::vector<ItemRow>> items;
    std::set<std::string> missing;
    // One stored text for each table. write() gives its row category 1 and index 9, so it is read
    // as an enciphered item.
    std::map<std::string, std::string> raw; // item tables given rows of stored texts as they are

    bool write(const std::string& hostPath) const
    {
        std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
        // SQLite would open an existing file as it is, and CREATE TABLE would fail on the tables
        // of an earlier write.
        std::filesystem::remove(hostPath);
        sqlite3* db = nullptr;
        if (sqlite3_open(hostPath.c_str(), &db) != SQLITE_OK)
            return false;
        // One transaction: a file written row by row would wait for the disk at every row.
        bool ok = sqlite3_exec(db, "BEGIN; CREATE TABLE Categories (CategoryID INTEGER, CategoryName TEXT);", nullptr,
                      nullptr, nullptr)
            == SQLITE_OK;
        // `ok` carries the first failure through the rest: no later statement runs, COMMIT
        // included, and closing the connection rolls the open transaction back.
        for (const auto& [id, name] : categories)
            ok = ok && exec(db, "INSERT INTO Categories VALUES (?1, ?2);", {std::to_string(id), name});
        for (const auto& [number, table] : categoryDeviceTypes()) {
            // Device type 0 gets no item table; its categories come from the JSON files alone.
            // Rows given for a table in `missing` are skipped along with the table.
            if (number == 0 || missing.count(table))
                continue;
            ok = ok && sqlite3_exec(db, ("CREATE TABLE [" + table + "] (Item TEXT, CategoryID INTEGER, seqidx INTEGER);").c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
            const auto rows = items.find(table);
            if (rows == items.end())
                continue;
            for (const ItemRow& row : rows->second) {
                // The index picks the key directly: with seqidx 4 the generator skips four outputs
                // and the fifth is the key.
                const std::string stored =
                    row.seqidx > 0 ? resource_test::encipher(row.item, resource_test::keyNumber(std::uint64_t(row.seqidx)))
                                   : row.item;
                ok = ok && exec(db, "INSERT INTO [" + table + "] VALUES (?1, ?2, ?3);", {stored, std::to_string(row.categoryId), std::to_string(row.seqidx)});
            }
        }
        for (const auto& [table, stored] : raw)
            ok = ok && exec(db, "INSERT INTO [" + table + "] VALUES (?1, 1, 9);", {stored});
        ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }

    static bool exec(sqlite3* db, const std::string& sql, const std::vector<std::string>& values)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            return false;
        // SQLite numbers parameters from 1. Ids and indexes are bound as text too; the INTEGER
        // affinity of their columns turns "2" into the number 2.
        for (std::size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(statement, int(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        return done;
    }
};

// Two categories used by instruments and sounds: a valid database to vary.
CategoryFile validFile()
{
    CategoryFile file;
    file.categories = {{1, "Bass"}, {2, "Keys"}, {3, "Drums"}};
    // Twin has a plain row in category 2 and an enciphered one in category 1, so a search by one
    // form alone would find half of its categories.
    file.items["Instruments"] = {{"Grand Piano", 2, 0}, {"Sub Bass", 1, 4}, {"Twin", 2, 0}, {"Twin", 1, 7}};
    file.items["Sounds"] = {{"Kick O'Neil", 3, 11}, {"", 3, 12}};
    return file;
}

std::string host(const std::string& windowsPath)
{
    return zel::os::toHostPath(windowsPath).value_or("");
}

void writeText(const std::string& hostPath, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
    std::ofstream(hostPath, std::ios::binary) << text;
}

// Works on a copy, so the caller's list keeps the order in which it was answered.
std::vector<std::string> sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

using CategoryDatabase = EngineTest;

} // namespace

TEST_F(CategoryDatabase, AFileThatFailsTheValidationIsClosed)
{
    const std::string path = "C:\\Data\\categories.db";
    const struct {
        const char* what;
        std::function<void(CategoryFile&)> change;
        bool open;
    } rows[] = {
        {"valid", [](CategoryFile&) {}, true},
        {"an item table missing", [](CategoryFile& f) { f.missing.insert("Loops"); }, false},
        {"two categories with one id", [](CategoryFile& f) { f.categories.push_back({2, "Piano"}); }, false},
        {"an item of a category that does not exist", [](CategoryFile& f) { f.items["FX"] = {{"Echo", 9, 0}}; }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from the valid file and changes at most one thing, so a closed database
        // can be put down to that change.
        CategoryFile file = validFile();
        row.change(file);
        ASSERT_TRUE(file.write(host(path)));
        // Lives for one pass of the loop and is gone before the next write() replaces the file.
        CategoryDB db(path);
        EXPECT_EQ(db.isOpen(), row.open);
        // The old entry tells the outcomes apart: an open database replaces the list with Keys,
        // category 2 of Grand Piano, and a closed one answers ERROR_DATABASE_QUERY without
        // touching it.
        std::vector<std::string> categories{"kept"};
        EXPECT_EQ(db.getItemCategories("Grand Piano", 2, categories), row.open ? ERROR_NO_ERROR : ERROR_DATABASE_QUERY);
        EXPECT_EQ(categories, row.open ? std::vector<std::string>{"Keys"} : std::vector<std::string>{"kept"});
    }
    // SQLite accepts the opening of such a file and reports the trouble at the first read, so a
    // successful sqlite3_open() alone would prove nothing.
    writeText(host("C:\\Data\\not-sqlite.db"), "plain text, no database");
    EXPECT_FALSE(CategoryDB("C:\\Data\\not-sqlite.db").isOpen());
    EXPECT_FALSE(CategoryDB("C:\\Data\\none.db").isOpen());
}

TEST_F(CategoryDatabase, ItemsAreFoundThroughTheirEncipheredForms)
{
    const std::string path = "C:\\Data\\categories.db";
    CategoryFile file = validFile();
    // Stored texts that do not decipher: not Base64, and Base64 of bytes that decipher to no UTF-8.
    file.raw["Loops"] = "%%% not base64 %%%";
    ASSERT_TRUE(file.write(host(path)));
    CategoryDB db(path);
    // The item that does not decipher is no reason to close the database: its row names category
    // 1, which exists, so it passes the validation.
    ASSERT_TRUE(db.isOpen());
    const struct {
        const char* item;
        std::int32_t table;
        eError expected;
        std::vector<std::string> categories;
    } rows[] = {
        {"Sub Bass", 2, ERROR_NO_ERROR, {"Bass"}}, // enciphered only
        {"Twin", 2, ERROR_NO_ERROR, {"Bass", "Keys"}}, // plain and enciphered rows
        {"Grand Piano", 2, ERROR_NO_ERROR, {"Keys"}}, // plain only
        {"Kick O'Neil", 4, ERROR_NO_ERROR, {"Drums"}}, // a quote is an ordinary character
        {"Grand Piano", 4, ERROR_DOES_NOT_EXIST, {}}, // another table
        {"Nowhere", 2, ERROR_DOES_NOT_EXIST, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        std::vector<std::string> categories;
        // The lists are compared in the order given, so Bass before Keys for Twin is part of what
        // is expected.
        EXPECT_EQ(db.getItemCategories(row.item, row.table, categories), row.expected);
        EXPECT_EQ(categories, row.categories);
    }
    EXPECT_TRUE(db.itemsLoaded());
    // An empty stored item stays empty; one that does not decipher gives an empty text.
    EXPECT_EQ(db.plainItem(""), "");
    EXPECT_EQ(db.plainItem("%%% not base64 %%%"), "");
}

// Bytes of a broken sequence are dropped and the text around them stays. \xe2 announces three
// bytes but only \x82 follows before the z, so both go and z is kept. \xc0\xaf is a two-byte form
// of the slash, which needs one, and \xed\xa0\x80 would be U+D800.
TEST(CategoryText, OnlyWellFormedUtf8IsKept)
{
    // Some literals are split after an escape because a hex escape takes in all hex digits that
    // follow: "\xffb" would be one oversized value, not a byte and a letter.
    const struct {
        std::string in;
        std::string out;
    } rows[] = {
        {"Piano", "Piano"},
        {"Caf\xc3\xa9", "Caf\xc3\xa9"},
        {"a\xff"
         "b",
            "ab"}, // a byte that starts nothing
        {"a\xc3", "a"}, // cut short at the end
        {"\xc0\xaf"
         "x",
            "x"}, // overlong
        {"\xed\xa0\x80"
         "y",
            "y"}, // a surrogate
        {"\xf0\x9f\x8e\xb9", "\xf0\x9f\x8e\xb9"}, // four bytes
        {"\xe2\x82"
         "z",
            "z"}, // a lead whose sequence breaks off
    };
    for (const auto& row : rows)
        EXPECT_EQ(keepWellFormedUtf8(row.in), row.out);
}

namespace {

// The engine running, its category database a resource of the common resources folder.
class CategoryQueries : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Set before the engine starts, since cacheBuilds() relies on what the engine logs.
        setUserDword("LogLevel", 4);
        ASSERT_EQ(initializeCommunicator(), ERROR_NO_ERROR);
        // Asked of the running engine, so the tests write their files after start-up. That is
        // early enough, because the table is built by the first question and not at the start.
        resourceFolder = Engine::instance().resourceManager()->commonFolder() + "database\\pal\\";
    }

    void writeDatabase(const CategoryFile& file) { ASSERT_TRUE(file.write(host(resourceFolder + "categories.db"))); }
    void writeDist(const std::string& relative, const std::string& json)
    {
        writeText(host(resourceFolder + "dist_database\\" + relative), json);
    }
    // Counts builds by the function's name in the log. If the logged text changed, this would
    // quietly give 0, and the tests that expect 1 would fail.
    std::size_t cacheBuilds()
    {
        ZEL::GP::Path log;
        log.documentsFolder(true, "Praxide");
        const auto lines = logLines(log.fullText + "px3.log");
        return std::size_t(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Engine::openCategoryCache") != std::string::npos;
        }));
    }

    std::string resourceFolder;
};

} // namespace

// In Alpha's file the number 7, the bare string and the entry without a FileType are skipped while
// the rest counts. The lower-case "loops" still matches its type, but the file name is compared by
// case, so Gamma from Categories.json is not among the loops. Delta has no CategoryDB, and the
// file that breaks off does not stop the others from loading.
TEST_F(CategoryQueries, TheTableHoldsTheDatabasesItemsAndEveryCategoriesFile)
{
    writeDatabase(validFile());
    writeDist("Alpha\\categories.json",
        R"({"Vendor":"Velmora","Product":"Alpha Keys","CategoryDB":[)"
        R"({"FileType":"Instruments","Categories":["Keys","Organ",7]},)"
        R"("not an object",{"Categories":["Lost"]},)"
        R"({"FileType":"Projects","Categories":["Demo"]}]})");
    writeDist("Deep\\Er\\categories.json",
        R"({"Vendor":"Other Maker","Product":"Beta","CategoryDB":[{"FileType":"loops","Categories":["Drums"]}]})");
    writeDist("Case\\Categories.json",
        R"({"Vendor":"Velmora","Product":"Gamma","CategoryDB":[{"FileType":"Loops","Categories":["Drums"]}]})");
    writeDist("Zed\\categories.json",
        R"({"Vendor":"Aardvark","Product":"Zither","CategoryDB":[{"FileType":"Instruments","Categories":["Keys"]}]})");
    writeDist("NoKinds\\categories.json", R"({"Vendor":"Velmora","Product":"Delta"})");
    writeDist("Broken\\categories.json", R"({"Vendor":"Velmora",)");

    StaticCommunicator& c = *communicator();
    std::vector<std::string> out;
    // A product name is matched without regard to case, a category name exactly. Beta is listed
    // for type 6 under its own vendor, yet asking for its categories finds nothing. A type without
    // rows gives an empty list when asked for categories but ERROR_DOES_NOT_EXIST when asked for
    // products.
    const struct {
        const char* what;
        std::function<eError(std::vector<std::string>&)> ask;
        eError expected;
        std::vector<std::string> answer; // compared sorted
    } rows[] = {
        {"an item's categories, plain and enciphered rows",
            [&](auto& o) { return c.getProductCategories("Twin", 2, o); }, ERROR_NO_ERROR, {"Bass", "Keys"}},
        {"a product differing in case", [&](auto& o) { return c.getProductCategories("sub bass", 2, o); },
            ERROR_NO_ERROR, {"Bass"}},
        {"another maker's product", [&](auto& o) { return c.getProductCategories("Beta", 6, o); },
            ERROR_DOES_NOT_EXIST, {}},
        {"a quote in the caller's text", [&](auto& o) { return c.getProductCategories("Kick O'Neil", 4, o); },
            ERROR_NO_ERROR, {"Drums"}},
        {"a device type's categories", [&](auto& o) { return c.getDeviceTypeCategories(2, o); }, ERROR_NO_ERROR,
            {"Bass", "Keys", "Organ"}},
        {"projects come from the files", [&](auto& o) { return c.getDeviceTypeCategories(0, o); }, ERROR_NO_ERROR,
            {"Demo"}},
        {"a device type without rows", [&](auto& o) { return c.getDeviceTypeCategories(7, o); }, ERROR_NO_ERROR, {}},
        {"its products", [&](auto& o) { return c.getDeviceTypeProducts(7, o, false); }, ERROR_DOES_NOT_EXIST, {}},
        {"a sub-folder's file, its type in another case",
            [&](auto& o) { return c.getDeviceTypeProducts(6, o, true); }, ERROR_NO_ERROR, {"|Other Maker|Beta"}},
        {"products of a category", [&](auto& o) { return c.getCategoryProducts("Keys", 2, o, false); }, ERROR_NO_ERROR,
            {"Alpha Keys", "Grand Piano", "Twin", "Zither"}},
        {"a category differing in case", [&](auto& o) { return c.getCategoryProducts("keys", 2, o, false); },
            ERROR_DOES_NOT_EXIST, {}},
        {"with the vendor", [&](auto& o) { return c.getCategoryProducts("Organ", 2, o, true); }, ERROR_NO_ERROR,
            {"|Velmora|Alpha Keys"}},
        {"a device type outside the map", [&](auto& o) { return c.getDeviceTypeCategories(8, o); },
            ERROR_INVALID_ARGUMENT, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        out.clear();
        EXPECT_EQ(row.ask(out), row.expected);
        EXPECT_EQ(sorted(out), row.answer);
    }
    // Products of a device type come once each, ordered by vendor and product.
    EXPECT_EQ(c.getDeviceTypeProducts(2, out, false), ERROR_NO_ERROR);
    // Zither comes first because its vendor Aardvark sorts before Velmora; Twin has two categories
    // and still appears once.
    EXPECT_EQ(out, (std::vector<std::string>{"Zither", "Alpha Keys", "Grand Piano", "Sub Bass", "Twin"}));
    // The questions above were answered from one table, built at the first of them.
    EXPECT_EQ(cacheBuilds(), 1u);
}

TEST_F(CategoryQueries, WithoutTheResourceEveryQuestionFailsUntilTheFileAppears)
{
    StaticCommunicator& c = *communicator();
    std::vector<std::string> out{"kept"};
    EXPECT_EQ(c.getProductCategories("Twin", 2, out), ERROR_OPERATION_FAILED);
    EXPECT_EQ(c.getDeviceTypeCategories(2, out), ERROR_OPERATION_FAILED);
    EXPECT_EQ(c.getDeviceTypeProducts(2, out, false), ERROR_OPERATION_FAILED);
    EXPECT_EQ(c.getCategoryProducts("Keys", 2, out, false), ERROR_OPERATION_FAILED);
    // The failed questions left the list alone; the successful one below replaces its content and
    // does not add to it.
    EXPECT_EQ(out, std::vector<std::string>{"kept"});
    // No restart is needed: a failed build is not final, and the next question tries again.
    writeDatabase(validFile());
    EXPECT_EQ(c.getProductCategories("Grand Piano", 2, out), ERROR_NO_ERROR);
    EXPECT_EQ(out, std::vector<std::string>{"Keys"});
}

// Differs from a missing database, where the questions fail: here they are answered from a table
// without rows. Alpha's well-formed file does not fill it either, so Loops has no categories.
TEST_F(CategoryQueries, AFileThatFailsTheValidationGivesAnEmptyTable)
{
    CategoryFile file = validFile();
    file.missing.insert("Oneshots");
    writeDatabase(file);
    writeDist("Alpha\\categories.json",
        R"({"Vendor":"Velmora","Product":"Alpha","CategoryDB":[{"FileType":"Loops","Categories":["Drums"]}]})");
    std::vector<std::string> out;
    EXPECT_EQ(communicator()->getProductCategories("Twin", 2, out), ERROR_DOES_NOT_EXIST);
    EXPECT_EQ(communicator()->getDeviceTypeCategories(6, out), ERROR_NO_ERROR);
    EXPECT_TRUE(out.empty());
}

TEST_F(CategoryQueries, EightFirstQuestionsAtOnceBuildTheTableOnce)
{
    writeDatabase(validFile());
    std::vector<std::vector<std::string>> answers(8);
    // Starts as ERROR_UNKNOWN, so an answer that was never written is noticed. Each thread writes
    // its own element and the main thread reads after the joins, so the vectors need no lock.
    std::vector<eError> results(8, ERROR_UNKNOWN);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back([&, i] {
            // Holds the threads until the eighth has come, so that the first questions overlap.
            // Without it one thread might have built the table before the last one starts.
            ++ready;
            while (ready < int(answers.size()))
                std::this_thread::yield();
            results[i] = communicator()->getCategoryProducts("Keys", 2, answers[i], false);
        });
    for (auto& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(results[i], ERROR_NO_ERROR);
        EXPECT_EQ(sorted(answers[i]), (std::vector<std::string>{"Grand Piano", "Twin"}));
    }
    EXPECT_EQ(cacheBuilds(), 1u);
}
