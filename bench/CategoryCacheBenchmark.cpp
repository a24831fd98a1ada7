// Building the engine's category table from a generated category database (7 item tables, 25,000
// rows, half of them enciphered, 200 categories) and 300 "categories.json" files, against the
// plain pass beneath it: the same rows read with SQLite, each enciphered row deciphered once with
// OpenSSL, the files parsed with nlohmann-json, everything inserted into an in-memory table in
// one transaction. Then 1,000 questions of each kind on the built table.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/evp.h>

#include <engine/CategoryDB.h>
#include <engine/ItemKeys.h>
#include <gp/Library.h>
#include <gp/Path.h>
#include <gp/Text.h>
#include <oslayer/HostPath.h>
#include <testsupport/ScopedSystemRoot.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace ZEL::PX3;

namespace {

// A shared Fixture writes a category database and a set of JSON files once, and the benchmarks
// read them. One builds the engine's cache from them, one does the same reading, deciphering and
// inserting by hand as a lower bound, and the last puts questions to a finished cache. Writer and
// hand-made reader must agree on the key scheme: both seed the same generator with itemKeySeed(),
// and a row's seqidx is the index of its key in that generator's output, with 0 marking plain
// text.
constexpr std::size_t rowCount = 25000;
constexpr std::size_t categoryCount = 200;
constexpr std::size_t fileCount = 300;

// A path that cannot be mapped gives an empty string.
std::string host(const std::string& windowsPath)
{
    return zel::os::toHostPath(windowsPath).value_or("");
}

// Blowfish in ECB mode, then Base64. The key is the number's decimal text including its closing
// zero byte, so 1234 gives a key of five bytes; decipher has to build it the same way.
std::string encipher(const std::string& text, std::uint32_t key)
{
    std::string keyText = std::to_string(key);
    keyText.push_back('\0');
    BF_KEY schedule;
    BF_set_key(&schedule, int(keyText.size()), reinterpret_cast<const unsigned char*>(keyText.data()));
    std::vector<unsigned char> bytes(text.begin(), text.end());
    // Pads with zeros to the next multiple of 8 and adds a full block when the length already is
    // one: 7 bytes become 8, but 8 become 16. At least one zero thus follows the text, and
    // decipher relies on it to find the end.
    bytes.resize((bytes.size() / 8 + 1) * 8, 0);
    for (std::size_t i = 0; i < bytes.size(); i += 8)
        BF_ecb_encrypt(bytes.data() + i, bytes.data() + i, &schedule, BF_ENCRYPT);
    return base64Encode(bytes.data(), bytes.size());
}

std::string decipher(const std::string& cell, std::uint32_t key)
{
    std::string keyText = std::to_string(key);
    keyText.push_back('\0');
    BF_KEY schedule;
    BF_set_key(&schedule, int(keyText.size()), reinterpret_cast<const unsigned char*>(keyText.data()));
    std::vector<unsigned char> bytes(cell.size());
    // EVP_DecodeBlock counts the bytes that stand for "=" padding as well: 8 enciphered bytes make
    // 12 characters, which decode to 9. The loop below takes whole blocks only and so leaves the
    // ninth byte alone.
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(cell.data()), int(cell.size()));
    // An empty cell or one that is not Base64 gives an empty string.
    if (length <= 0)
        return std::string();
    for (int i = 0; i + 8 <= length; i += 8)
        BF_ecb_encrypt(bytes.data() + i, bytes.data() + i, &schedule, BF_DECRYPT);
    const auto end = std::find(bytes.begin(), bytes.begin() + length, 0);
    return std::string(bytes.begin(), end);
}

// Writes the input once for all benchmarks; only the paths are kept, and the database is closed
// again before the JSON files are written.
struct Fixture {
    Fixture()
    {
        std::filesystem::create_directories(root.path() + "/drives/C");
        ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion);
        folder = "C:\\Resources\\database\\pal\\";
        database = folder + "categories.db";
        std::filesystem::create_directories(host(folder));
        sqlite3* db = nullptr;
        sqlite3_open(host(database).c_str(), &db);
        // One transaction spans all the inserts up to the COMMIT; without it SQLite would commit
        // each row to disk separately.
        sqlite3_exec(db, "BEGIN; CREATE TABLE Categories (CategoryID INTEGER, CategoryName TEXT);", nullptr, nullptr, nullptr);
        for (std::size_t c = 1; c <= categoryCount; ++c)
            sqlite3_exec(db, ("INSERT INTO Categories VALUES (" + std::to_string(c) + ", 'Category " + std::to_string(c) + "');").c_str(),
                nullptr, nullptr, nullptr);
        // The generator and the key list are shared by all tables, because row, and with it
        // seqidx, counts on from one table to the next.
        std::mt19937 keys(itemKeySeed());
        std::vector<std::uint32_t> keyList;
        std::mt19937 pick(7);
        std::size_t row = 0;
        for (std::int32_t table = firstItemTable; table <= lastItemTable; ++table) {
            std::string name;
            categoryDeviceTypeName(table, name);
            sqlite3_exec(db, ("CREATE TABLE [" + name + "] (Item TEXT, CategoryID INTEGER, seqidx INTEGER);").c_str(), nullptr,
                nullptr, nullptr);
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db, ("INSERT INTO [" + name + "] VALUES (?1, ?2, ?3);").c_str(), -1, &insert, nullptr);
            // Spreads the remainder over the first tables: 25,000 / 7 is 3571 with 3 left over, so
            // tables 1 to 3 get 3572 rows and the others 3571.
            for (std::size_t n = 0; n < rowCount / 7 + (std::size_t(table) <= rowCount % 7); ++n, ++row) {
                // Items come back in several categories, some in several tables.
                const std::string item = "Item " + std::to_string(row % 9000);
                // Odd rows are enciphered with their own number as seqidx, so no two share a key
                // index. Item 5 is in rows 5, 9005 and 18005, each time under a different index
                // and so as a different cell.
                const std::int64_t seqidx = row % 2 ? std::int64_t(row) : 0;
                // Draws keys until index seqidx exists. The first enciphered row, 1, draws two
                // keys and uses the second; key 0 is drawn only to keep the positions in step.
                while (seqidx > 0 && keyList.size() <= std::size_t(seqidx))
                    keyList.push_back(std::uint32_t(keys()));
                const std::string stored = seqidx > 0 ? encipher(item, keyList[std::size_t(seqidx)]) : item;
                // SQLITE_TRANSIENT makes SQLite copy the text, so stored may go out of scope. The
                // statement is reset after each step to be run again, and all three values are
                // bound anew for each row.
                sqlite3_bind_text(insert, 1, stored.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(insert, 2, std::int64_t(1 + pick() % categoryCount));
                sqlite3_bind_int64(insert, 3, seqidx);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            // Each statement must be finalized before the database is closed, as sqlite3_close
            // refuses while one is still open.
            sqlite3_finalize(insert);
        }
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        for (std::size_t f = 0; f < fileCount; ++f) {
            const std::string path = host(folder + "dist_database\\Product" + std::to_string(f) + "\\categories.json");
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            // Each file adds three categories. File 5 has vendor 5, product 5, Loops in categories
            // 5 and 6, and Instruments in category 35 (5 * 7). The numbers run from 0 to 199 where
            // the database has 1 to 200, so "Category 0" comes from the files alone.
            std::ofstream(path) << R"({"Vendor":"Vendor )" << f % 13 << R"(","Product":"Product )" << f
                                << R"(","CategoryDB":[{"FileType":"Loops","Categories":["Category )" << f % categoryCount
                                << R"(","Category )" << (f + 1) % categoryCount << R"("]},{"FileType":"Instruments","Categories":["Category )"
                                << (f * 7) % categoryCount << R"("]}]})";
            files.push_back(path);
        }
    }

    zel::test::ScopedSystemRoot root;
    std::string folder;
    std::string database;
    std::vector<std::string> files;
};

// The first benchmark to ask builds the fixture, before its timed loop begins.
Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BuildTable(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        // The cache is built and destroyed inside the loop, so its clean-up is timed too, as
        // closing the in-memory table is in the floor.
        JSONDistDBCategoryCache cache(f.folder, f.database);
        state.counters["rows"] = double(cache.rows());
    }
}

// Does the least work that yields a comparable table: no lookup structure beyond one index, and no
// checks on the input. Its row count is 25,000 from the database plus 3 from each of the 300
// files, 25,900 in all.
void BuildTable_Floor(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        sqlite3* memory = nullptr;
        sqlite3_open(":memory:", &memory);
        sqlite3_exec(memory, "CREATE TABLE categories (vendor TEXT COLLATE NOCASE, product TEXT COLLATE NOCASE, "
                             "device_type TEXT COLLATE NOCASE, category TEXT); CREATE INDEX categories_1 ON categories "
                             "(device_type, category); BEGIN;",
            nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(memory, "INSERT INTO categories VALUES (?1, ?2, ?3, ?4);", -1, &insert, nullptr);
        auto add = [&](const std::string& vendor, const std::string& product, const std::string& type,
                       const std::string& category) {
            sqlite3_bind_text(insert, 1, vendor.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, product.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, type.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, category.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        };
        sqlite3* db = nullptr;
        // Opened read-only, since the other benchmarks use the same file.
        sqlite3_open_v2(host(f.database).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        std::mt19937 keys(itemKeySeed());
        std::vector<std::uint32_t> keyList;
        std::size_t rows = 0;
        for (std::int32_t table = firstItemTable; table <= lastItemTable; ++table) {
            std::string name;
            categoryDeviceTypeName(table, name);
            sqlite3_stmt* select = nullptr;
            // DISTINCT drops nothing here, because item names repeat only every 9000 rows and no
            // table is that long. Every CategoryID has its row in Categories, so the join keeps
            // all rows too.
            sqlite3_prepare_v2(db, ("SELECT DISTINCT Item, seqidx, CategoryName FROM [" + name + "] INNER JOIN Categories USING (CategoryID);").c_str(),
                -1, &select, nullptr);
            while (sqlite3_step(select) == SQLITE_ROW) {
                // Copied at once, since SQLite's pointer is good only until the next step or
                // finalize.
                std::string item = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
                const std::int64_t seqidx = sqlite3_column_int64(select, 1);
                if (seqidx > 0) {
                    // Keys are kept once drawn, so rows may arrive in any order and each key is
                    // generated a single time.
                    while (keyList.size() <= std::size_t(seqidx))
                        keyList.push_back(std::uint32_t(keys()));
                    item = decipher(item, keyList[std::size_t(seqidx)]);
                }
                // A database row fills the product column with the item and the device type with
                // its table's name; the vendor is the same for all of them.
                add("Velmora", item, name, reinterpret_cast<const char*>(sqlite3_column_text(select, 2)));
                ++rows;
            }
            sqlite3_finalize(select);
        }
        sqlite3_close(db);
        for (const std::string& file : f.files) {
            std::ifstream in(file);
            // With exceptions off, a parse error would give a discarded value. The look-ups below
            // use the const operator[], which needs its key to be present; the fixture writes all
            // of them.
            const auto json = nlohmann::json::parse(in, nullptr, false);
            for (const auto& kind : json["CategoryDB"])
                for (const auto& category : kind["Categories"]) {
                    add(json["Vendor"], json["Product"], kind["FileType"], category);
                    ++rows;
                }
        }
        sqlite3_finalize(insert);
        sqlite3_exec(memory, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(memory);
        state.counters["rows"] = double(rows);
    }
}

// Builds one cache outside the timed loop, then asks 1,000 questions of the kind chosen by the
// argument. The result vector is reused between questions.
void Questions(benchmark::State& state)
{
    auto& f = fixture();
    JSONDistDBCategoryCache cache(f.folder, f.database);
    std::vector<std::string> out;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // Steps of 9 reach 8991, so each item asked for is among the 9000 in the database.
            // Both strings are built for all four kinds, which adds the same small cost to each.
            const std::string item = "Item " + std::to_string(i * 9);
            const std::string category = "Category " + std::to_string(i % categoryCount);
            switch (state.range(0)) {
            case 0: cache.productCategories(item, "Instruments", out); break;
            case 1: cache.deviceTypeCategories("Loops", out); break;
            case 2: cache.categoryProducts(category, "Sounds", out, true); break;
            default: cache.deviceTypeProducts("Loops", out, false); break;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
}

} // namespace

BENCHMARK(BuildTable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BuildTable_Floor)->Unit(benchmark::kMillisecond)->Iterations(1);
// One iteration is 1,000 questions, so the milliseconds shown read as microseconds per question.
BENCHMARK(Questions)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);
