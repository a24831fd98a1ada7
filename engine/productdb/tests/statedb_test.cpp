// The engine state database on real SQLite files in the test's system root.
#include "productdb/statedb/EngineDB.h"

#include <oslayer/HostPath.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace ZEL::PX3;
using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

// The text of upidA is compared with the stored column in InstalledVersions, and upidB names the
// row that the old-format test inserts by hand, so changing either means changing those literals
// too.
const UPID upidA = UPID::fromString("11111111-2222-3333-4444-555555555555");
const UPID upidB = UPID::fromString("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");

// Creates the host folder behind C:\Data and returns the engine's form of the path, for example
// C:\Data\pal.db. ZEL_SYSTEM_ROOT must be set, since a std::string cannot be built from a null
// pointer. Nothing here deletes an existing file, and several tests count on pal.db not existing
// when they start.
std::string databasePath(const char* name = "pal.db")
{
    std::filesystem::create_directories(std::string(std::getenv("ZEL_SYSTEM_ROOT")) + "/drives/C/Data");
    return std::string("C:\\Data\\") + name;
}

std::string host(const std::string& path) { return zel::os::toHostPath(path).value_or(""); }

// Binary mode keeps every byte as stored, so the result can be compared with what a test wrote,
// zero bytes included.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(host(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes the version last, while ResourceDescriptor is filled with the version first and then
// vendor, name and type.
ResourceDescriptor resource(const char* vendor, const char* name, const char* type, const char* version)
{
    return ResourceDescriptor{VersionNumber::fromString(version), vendor, name, type};
}

TEST(EngineDB, InstalledVersions)
{
    EngineDB db(databasePath());
    ASSERT_TRUE(db.isOpen());
    // A value that is never stored, so a failed lookup that wrote to its output would show.
    VersionNumber version = VersionNumber::fromString("9.9");
    EXPECT_EQ(db.getInstalledVersion(upidA, version), ZEL::PA::ERROR_PRODUCT_NOT_FOUND);
    EXPECT_EQ(version, VersionNumber::fromString("9.9")); // untouched
    EXPECT_EQ(db.setInstalledVersion(upidA, VersionNumber::fromString("1.2")), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(db.setInstalledVersion(upidA, VersionNumber::fromString("1.3.4.5")), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(db.getInstalledVersion(upidA, version), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(version.toString(4), "1.3.4.5");

    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open(host(databasePath()).c_str(), &plain), SQLITE_OK);
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(plain, "SELECT upid, version FROM inst_state;", -1, &rows, nullptr);
    ASSERT_EQ(sqlite3_step(rows), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)), "11111111-2222-3333-4444-555555555555");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)), "1.3.4.5");
    EXPECT_EQ(sqlite3_step(rows), SQLITE_DONE); // one row
    sqlite3_finalize(rows);
    sqlite3_close(plain);
}

TEST(EngineDB, ResourceSets)
{
    EngineDB db(databasePath());
    const auto own = resource("", "Keys", "presets", "1.0");
    const auto vendor = resource("Other", "Keys", "presets", "2.0");
    EXPECT_FALSE(db.hasResource(own));
    EXPECT_EQ(db.setResourceVersion(own), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_TRUE(db.hasResource(own));
    EXPECT_FALSE(db.hasResource(vendor)); // "Other|Keys" is another level
    EXPECT_TRUE(db.isResourceUpToDate(own));
    // A resource is up to date when the stored version is at least the one asked for. With 1.0
    // stored, 1.0.1 is newer and fails, while 0.9 is older and passes.
    EXPECT_FALSE(db.isResourceUpToDate(resource("", "Keys", "presets", "1.0.1")));
    EXPECT_TRUE(db.isResourceUpToDate(resource("", "Keys", "presets", "0.9")));
    EXPECT_EQ(db.setResourceVersion(resource("", "Keys", "presets", "1.5")), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_TRUE(db.isResourceUpToDate(resource("", "Keys", "presets", "1.5")));
    // Name and type must not be empty; an empty vendor is accepted, as the first descriptor shows.
    EXPECT_EQ(db.setResourceVersion(resource("V", "", "presets", "1")), ZEL::PA::ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(db.setResourceVersion(resource("V", "P", "", "1")), ZEL::PA::ERROR_INVALID_ARGUMENT);
    EXPECT_FALSE(db.hasResource(resource("V", "", "presets", "1")));
    // Stored now so that the clearing has two entries to remove; without it the last check would
    // hold even if clearing did nothing.
    EXPECT_EQ(db.setResourceVersion(vendor), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(db.clearResourceCache(), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_FALSE(db.hasResource(own));
    EXPECT_FALSE(db.hasResource(vendor));
}

TEST(EngineDB, TheSchemaIsTheFormatsAndOldFilesRead)
{
    // A file in the format's schema written with the plain library, as an earlier version left it.
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open(host(databasePath()).c_str(), &plain), SQLITE_OK);
    // Only inst_state is created, so the later success of setResourceVersion shows that EngineDB
    // works on a file that came without the resource table.
    ASSERT_EQ(sqlite3_exec(plain,
                  "CREATE TABLE inst_state (upid varchar(36) NOT NULL, version varchar(16) NOT NULL, PRIMARY KEY (upid));"
                  "INSERT INTO inst_state VALUES ('aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee', '2.0.1.0');",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(plain);
    {
        EngineDB db(databasePath());
        VersionNumber version;
        EXPECT_EQ(db.getInstalledVersion(upidB, version), ZEL::PA::ERROR_NO_ERROR);
        EXPECT_EQ(version.toString(4), "2.0.1.0");
        EXPECT_EQ(db.setResourceVersion(resource("", "P", "t", "1")), ZEL::PA::ERROR_NO_ERROR);
    }
    {
        // Opened and closed without any call, so the tables found afterwards come from opening
        // alone.
        EngineDB fresh(databasePath("fresh.db"));
    }
    ASSERT_EQ(sqlite3_open(host(databasePath("fresh.db")).c_str(), &plain), SQLITE_OK);
    sqlite3_stmt* rows = nullptr;
    // Sorted by name because the list is compared in order at the end.
    sqlite3_prepare_v2(plain, "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name;", -1, &rows, nullptr);
    std::vector<std::string> names;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        // Copied at once, as SQLite's text pointer is good only until the next step or finalize.
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
        const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
        // rfind with position 0 matches only at the very start, making this a prefix test.
        EXPECT_EQ(sql.rfind("CREATE TABLE " + names.back() + " (", 0), 0u) << sql; // SQLite drops IF NOT EXISTS
    }
    sqlite3_finalize(rows);
    sqlite3_close(plain);
    EXPECT_EQ(names, (std::vector<std::string>{"inst_state", "rsrc_cache", "upd_cache"}));
}

TEST(EngineDB, FilesThatAreNoDatabaseStayAsTheyAre)
{
    // The lengths are explicit because both texts contain zero bytes; without them the first would
    // end after two bytes. The second is 19 bytes long and begins like a real database, but is far
    // shorter than SQLite's 100-byte header.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"random.db", std::string("\x13\x99\x00garbage bytes that are no database header at all", 52)},
        {"truncated.db", std::string("SQLite format 3\0\x10\x00", 19)}};
    for (const auto& c : cases) {
        {
            // The inner scope closes the stream, so the bytes are on file before EngineDB opens
            // it.
            std::ofstream out(host(databasePath(c.name)), std::ios::binary);
            out << c.bytes;
        }
        EngineDB db(databasePath(c.name));
        EXPECT_FALSE(db.isOpen()) << c.name;
        VersionNumber version;
        EXPECT_EQ(db.setInstalledVersion(upidA, VersionNumber::fromString("1")), ZEL::PA::ERROR_DATABASE_QUERY);
        // On a database that did not open, reads answer as if nothing were stored, and only the
        // writes report a database error.
        EXPECT_EQ(db.getInstalledVersion(upidA, version), ZEL::PA::ERROR_PRODUCT_NOT_FOUND);
        EXPECT_EQ(db.setResourceVersion(resource("", "P", "t", "1")), ZEL::PA::ERROR_DATABASE_QUERY);
        EXPECT_FALSE(db.isResourceUpToDate(resource("", "P", "t", "1")));
        EXPECT_EQ(db.clearResourceCache(), ZEL::PA::ERROR_DATABASE_QUERY);
        // Compared after all the refused calls, so neither opening nor a failed write may have
        // touched the file.
        EXPECT_EQ(fileBytes(databasePath(c.name)), c.bytes) << c.name;
    }
    // A directory takes the place of the database file itself, so opening must fail without
    // removing it.
    std::filesystem::create_directories(host(databasePath("folder.db")));
    EngineDB folder(databasePath("folder.db"));
    EXPECT_EQ(folder.setInstalledVersion(upidA, VersionNumber::fromString("1")), ZEL::PA::ERROR_DATABASE_QUERY);
    EXPECT_TRUE(std::filesystem::is_directory(host(databasePath("folder.db"))));
}

TEST(EngineDB, TwoWritersOfOneUpidNeverFail)
{
    EngineDB db(databasePath());
    // Atomic because both threads may count a failure at the same moment.
    std::atomic<int> failures{0};
    // Each write is a synced transaction, slow on a busy disk; a few hundred show a lost race.
    auto writer = [&](int offset) {
        for (int i = 0; i < 100; ++i)
            if (db.setInstalledVersion(upidA, VersionNumber::fromString(std::to_string(offset + i) + ".0")) != ZEL::PA::ERROR_NO_ERROR)
                ++failures;
    };
    // Both threads share the one EngineDB object. Their versions run from 0.0 to 99.0 and from
    // 5000.0 to 5099.0, 200 writes to the same UPID in all.
    std::thread first(writer, 0);
    std::thread second(writer, 5000);
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open(host(databasePath()).c_str(), &plain), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(plain, "SELECT COUNT(*) FROM inst_state;", -1, &count, nullptr);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    // Which version wins depends on timing, so only the row count is checked: one UPID must stay
    // one row.
    EXPECT_EQ(sqlite3_column_int(count, 0), 1);
    sqlite3_finalize(count);
    sqlite3_close(plain);
}

} // namespace
