/*
 * Exercises a wrapper around one SQLite connection: opening and closing, bound values, typed
 * results and the reuse of prepared statements. Each fixture test starts with a new database of
 * two rows, written through the same open and execute calls that the tests go on to use. Queries
 * answer a bool and leave their output alone on failure, so many checks first put a marker value
 * in the output and then see whether it survived. The later tests change the schema between runs,
 * through one connection or two, and query from four threads at once.
 */
#include "engine/SQLiteDatabase.h"

#include <support/StartedLibrary.h>
#include <support/StoragePaths.h>
#include <testsupport/TempDir.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ZEL::PX3;

namespace {

const std::string kPath = "C:\\ProgramData\\Velmora\\test.db";
// SQLite accepts the create flag only together with read-write access.
constexpr int kCreate = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

// Gives each test an open database with the rows "a" and "b". The second has a NULL location and
// value, so reading NULL is covered from the start.
class SQLiteFile : public ZEL::GP::test::StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        // SQLite creates a missing database file but not its folder, so a file is put there first.
        zel::test::putFile("C:\\ProgramData\\Velmora\\keep.txt", "");
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-built table.
        ASSERT_TRUE(db.open(kPath, kCreate));
        ASSERT_TRUE(db.execute("CREATE TABLE items (Location TEXT, Name TEXT, Value TEXT, seqidx INTEGER)"));
        ASSERT_TRUE(db.execute("INSERT INTO items VALUES (?1, ?2, ?3, ?4)", {std::string("loc"), std::string("a"), std::string("1"), std::int64_t(1)}));
        ASSERT_TRUE(db.execute("INSERT INTO items VALUES (NULL, 'b', NULL, 2)"));
    }

    std::int32_t count()
    {
        // count(*) is never negative, so a failed query cannot pass for an empty table. The check
        // below is an EXPECT because ASSERT cannot be used in a function that returns a value.
        std::int32_t n = -1;
        EXPECT_TRUE(db.queryInt("SELECT count(*) FROM items", n));
        return n;
    }

    SQLiteDatabase db;
};

} // namespace

TEST_F(SQLiteFile, QueriesWithBoundValues)
{
    // The stale entry must be gone afterwards: a successful query replaces the list and does not
    // append to it.
    std::vector<std::string> names{"stale"};
    ASSERT_TRUE(db.queryStrings("SELECT Name FROM items ORDER BY seqidx", names));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));

    // a bound quote is an ordinary character, never SQL
    const std::string quoted = "x'); DROP TABLE items; --";
    ASSERT_TRUE(db.execute("INSERT INTO items VALUES ('q', ?1, 'v', 3)", {quoted}));
    ASSERT_TRUE(db.queryStrings("SELECT Location FROM items WHERE Name = ?1", names, {quoted}));
    EXPECT_EQ(names, (std::vector<std::string>{"q"}));
    EXPECT_EQ(count(), 3);

    std::vector<SQLiteItemRow> rows;
    // The bound 1 leaves out row "a", so the NULL row comes first and the quoted name second.
    ASSERT_TRUE(db.queryItemRows("SELECT Location, Name, Value, seqidx FROM items WHERE seqidx > ?1 ORDER BY seqidx", rows, {std::int64_t(1)}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Location, ""); // NULL reads as empty
    EXPECT_EQ(rows[0].Name, "b");
    EXPECT_EQ(rows[0].Value, "");
    EXPECT_EQ(rows[0].seqidx, 2);
    EXPECT_EQ(rows[1].Name, quoted);
}

TEST_F(SQLiteFile, WrongShapesAndBadStatementsChangeNothing)
{
    // queryInt wants exactly one row of one column. The marker 77 shows that each other shape
    // leaves the output untouched.
    std::int32_t value = 77;
    EXPECT_FALSE(db.queryInt("SELECT seqidx, Name FROM items", value)); // two columns
    EXPECT_FALSE(db.queryInt("SELECT seqidx FROM items", value)); // two rows
    EXPECT_FALSE(db.queryInt("SELECT seqidx FROM items WHERE seqidx > 5", value)); // none
    EXPECT_EQ(value, 77);
    EXPECT_TRUE(db.queryInt("SELECT seqidx FROM items WHERE Name = ?1", value, {std::string("b")}));
    EXPECT_EQ(value, 2);

    std::vector<std::string> names{"kept"};
    EXPECT_FALSE(db.queryStrings("SELECT Name, Value FROM items", names));
    EXPECT_EQ(names, (std::vector<std::string>{"kept"}));
    // One default row serves as the marker; a refused query must not even clear the list.
    std::vector<SQLiteItemRow> rows(1);
    EXPECT_FALSE(db.queryItemRows("SELECT Name FROM items", rows));
    EXPECT_EQ(rows.size(), 1u);

    EXPECT_FALSE(db.execute("INSERT INTO nowhere VALUES (1)"));
    // SQLite itself would take an unbound parameter as NULL and insert the row. The wrapper
    // refuses unless the number of values fits the statement, so too many fail as well.
    EXPECT_FALSE(db.execute("INSERT INTO items VALUES (?1, 'n', 'v', 9)")); // a parameter without value
    EXPECT_FALSE(db.execute("INSERT INTO items VALUES ('l', 'n', 'v', 9)", {std::string("extra")}));
    EXPECT_FALSE(db.execute("NOT SQL"));
    EXPECT_EQ(count(), 2);
}

TEST_F(SQLiteFile, OpenRulesAndClose)
{
    EXPECT_TRUE(db.close());
    EXPECT_FALSE(db.isOpen());
    std::int32_t value = 0;
    // On a closed database, queries fail and prepare gives a null pointer.
    EXPECT_FALSE(db.queryInt("SELECT 1", value));
    EXPECT_EQ(db.prepare("SELECT 1"), nullptr);

    // without the create flag the file must exist; nothing is made
    SQLiteDatabase missing;
    EXPECT_FALSE(missing.open("C:\\ProgramData\\Velmora\\missing.db", SQLITE_OPEN_READWRITE));
    EXPECT_FALSE(ZEL::GP::Path("C:\\ProgramData\\Velmora\\missing.db").exists());

    // a file that is not a database is refused and left as it was
    const std::string text = "this is not a database, just some text that is long enough to matter";
    zel::test::putFile("C:\\ProgramData\\Velmora\\text.db", text);
    SQLiteDatabase notDb;
    // sqlite3_open_v2 does not read the file's content yet, so a refusal already at this point
    // needs an access to the file during open.
    EXPECT_FALSE(notDb.open("C:\\ProgramData\\Velmora\\text.db", kCreate));
    EXPECT_FALSE(notDb.isOpen());
    EXPECT_EQ(zel::test::readFile(zel::test::hostOf("C:\\ProgramData\\Velmora\\text.db")), text);

    // the file keeps what was written; a read-only open reads it
    SQLiteDatabase reader(kPath, SQLITE_OPEN_READONLY);
    // The constructor has no result to check, so isOpen tells whether its open succeeded.
    ASSERT_TRUE(reader.isOpen());
    EXPECT_TRUE(reader.queryInt("SELECT count(*) FROM items", value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(reader.execute("DELETE FROM items"));

    // An in-memory database lives only as long as its connection, which makes it a good witness
    // for a reopen.
    SQLiteDatabase memory(":memory:", kCreate);
    EXPECT_TRUE(memory.execute("CREATE TABLE t (x)"));
    // reopening closes the connection first: the in-memory table is gone
    ASSERT_TRUE(memory.open(":memory:", kCreate));
    EXPECT_FALSE(memory.queryInt("SELECT count(*) FROM t", value));
}

TEST_F(SQLiteFile, CloseKeepsTheHandleWhileAStatementIsOpen)
{
    // A statement from prepare belongs to the caller, who has to finalize it before the database
    // can close.
    sqlite3_stmt* statement = db.prepare("SELECT Name FROM items");
    ASSERT_NE(statement, nullptr);
    // A refused close changes nothing: the connection stays usable, and close can be called again
    // once the statement is finalized.
    EXPECT_FALSE(db.close());
    EXPECT_TRUE(db.isOpen());
    finalizeStatement(statement);
    EXPECT_TRUE(db.close());
    EXPECT_FALSE(db.isOpen());
}

// The wrapper keeps statements prepared between runs: each run must still answer as a statement
// prepared for it would, whatever changed in between.
TEST_F(SQLiteFile, RepeatedStatementsFollowEveryChange)
{
    // The same text is run throughout the test, so later runs can meet the statement kept from
    // earlier ones.
    const std::string byIndex = "SELECT Name FROM items WHERE seqidx = ?1";
    std::vector<std::string> names;
    // The bound value goes 1, 2, 9 in each round and must give "a", "b" and nothing. A binding or
    // row left over from the run before would show up as a wrong name.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(db.queryStrings(byIndex, names, {std::int64_t(1)}));
        EXPECT_EQ(names, (std::vector<std::string>{"a"}));
        ASSERT_TRUE(db.queryStrings(byIndex, names, {std::int64_t(2)}));
        EXPECT_EQ(names, (std::vector<std::string>{"b"}));
        ASSERT_TRUE(db.queryStrings(byIndex, names, {std::int64_t(9)}));
        EXPECT_TRUE(names.empty());
    }
    // a run that cannot bind leaves nothing behind for the next run of the same text
    EXPECT_FALSE(db.queryStrings(byIndex, names, {}));
    // Row 9 now exists, so the query that found nothing in the rounds above has to find "c".
    ASSERT_TRUE(db.execute("INSERT INTO items VALUES ('l', ?1, 'v', ?2)", {std::string("c"), std::int64_t(9)}));
    ASSERT_TRUE(db.queryStrings(byIndex, names, {std::int64_t(9)}));
    EXPECT_EQ(names, (std::vector<std::string>{"c"}));
    // One value for two parameters: the insert is refused although the same text has just
    // succeeded, and the count stays at 3.
    EXPECT_FALSE(db.execute("INSERT INTO items VALUES ('l', ?1, 'v', ?2)", {std::string("d")}));
    EXPECT_EQ(count(), 3);

    // schema changes, through this connection and through another one, between two runs
    const std::string everything = "SELECT * FROM items ORDER BY seqidx";
    std::vector<SQLiteItemRow> rows;
    // This run has the statement prepared while the table has four columns, the number
    // queryItemRows needs.
    ASSERT_TRUE(db.queryItemRows(everything, rows));
    EXPECT_EQ(rows.size(), 3u);
    std::int32_t value = 0;
    ASSERT_TRUE(db.queryInt("SELECT count(*) FROM items", value));
    // Each pass drops the table and ends with a new one of four columns and the single row "f", so
    // the second pass can add the extra column again.
    for (const bool otherConnection : {false, true}) {
        SCOPED_TRACE(otherConnection ? "other connection" : "same connection");
        SQLiteDatabase other(kPath, kCreate);
        SQLiteDatabase& changer = otherConnection ? other : db;
        ASSERT_TRUE(changer.execute("ALTER TABLE items ADD COLUMN extra TEXT"));
        rows.assign(1, SQLiteItemRow{"kept", "kept", "kept", 5});
        // SQLite prepares a statement anew inside its step when the schema has changed. A column
        // count taken before that step could still be the old four, and the five-column rows would
        // then be accepted.
        EXPECT_FALSE(db.queryItemRows(everything, rows)); // five columns now
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Name, "kept");

        ASSERT_TRUE(changer.execute("DROP TABLE items"));
        names.assign(1, "kept");
        // With the table gone the kept statements cannot be prepared again, so each run must fail
        // and leave its output alone.
        EXPECT_FALSE(db.queryStrings(byIndex, names, {std::int64_t(1)}));
        EXPECT_EQ(names, (std::vector<std::string>{"kept"}));
        value = 77;
        EXPECT_FALSE(db.queryInt("SELECT count(*) FROM items", value));
        EXPECT_EQ(value, 77);
        EXPECT_FALSE(db.execute("INSERT INTO items VALUES ('l', ?1, 'v', ?2)", {std::string("e"), std::int64_t(1)}));

        ASSERT_TRUE(changer.execute("CREATE TABLE items (Location TEXT, Name TEXT, Value TEXT, seqidx INTEGER)"));
        // The same insert text failed while the table was missing; that failure must not stick to
        // the statement.
        ASSERT_TRUE(db.execute("INSERT INTO items VALUES ('l', ?1, 'v', ?2)", {std::string("f"), std::int64_t(1)}));
        ASSERT_TRUE(db.queryStrings(byIndex, names, {std::int64_t(1)}));
        EXPECT_EQ(names, (std::vector<std::string>{"f"}));
        ASSERT_TRUE(db.queryItemRows(everything, rows));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Name, "f");
        EXPECT_TRUE(db.queryInt("SELECT count(*) FROM items", value));
        EXPECT_EQ(value, 1);
    }

    // the kept statements never hold the connection open
    EXPECT_TRUE(db.close());
    EXPECT_FALSE(db.isOpen());
    // A kept statement must not outlive its connection: the query fails while the database is
    // closed and works again after the reopen.
    EXPECT_FALSE(db.queryStrings(byIndex, names, {std::int64_t(1)}));
    ASSERT_TRUE(db.open(kPath, kCreate));
    ASSERT_TRUE(db.queryStrings(byIndex, names, {std::int64_t(1)}));
    EXPECT_EQ(names, (std::vector<std::string>{"f"}));
}

// The engine's state database is used from the scan thread and a scheduler worker at once: each
// run has a statement of its own.
TEST_F(SQLiteFile, RunsFromSeveralThreadsEachGetTheirOwnAnswer)
{
    // Name, value and seqidx all follow from i, so row 7 is "name 7", "value 7", 107 and each
    // thread can work out its expected answers.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(db.execute("INSERT INTO items VALUES ('t', ?1, ?2, ?3)",
            {"name " + std::to_string(i), "value " + std::to_string(i), std::int64_t(100 + i)}));
    std::vector<std::thread> threads;
    // The threads only count mismatches here; the check follows after they have been joined.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<std::string> values;
            // Thread t takes every fourth row from t on: thread 1 reads 1, 5 and so on up to 197.
            // All four run the same two texts with different values, so a shared statement would
            // mix up their bindings or rows.
            for (int round = 0; round < 20; ++round)
                for (int i = t; i < 200; i += 4) {
                    if (!db.queryStrings("SELECT Value FROM items WHERE Name = ?1", values, {"name " + std::to_string(i)})
                        || values != std::vector<std::string>{"value " + std::to_string(i)})
                        ++wrong;
                    std::int32_t index = 0;
                    if (!db.queryInt("SELECT seqidx FROM items WHERE Value = ?1", index, {"value " + std::to_string(i)})
                        || index != 100 + i)
                        ++wrong;
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Closing succeeds only if no run has left a statement open.
    EXPECT_TRUE(db.close());
}
