#include "engine/SQLiteDatabase.h"

#include <support/StartedLibrary.h>
#include <support/StoragePaths.h>
#include <testsupport/TempDir.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace ZEL::PX3;

namespace {

const std::string kPath = "C:\\ProgramData\\Velmora\\test.db";
constexpr int kCreate = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

class SQLiteFile : public ZEL::GP::test::StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        zel::test::putFile("C:\\ProgramData\\Velmora\\keep.txt", "");
        ASSERT_TRUE(db.open(kPath, kCreate));
        ASSERT_TRUE(db.execute("CREATE TABLE items (Location TEXT, Name TEXT, Value TEXT, seqidx INTEGER)"));
        ASSERT_TRUE(db.execute("INSERT INTO items VALUES (?1, ?2, ?3, ?4)", {std::string("loc"), std::string("a"), std::string("1"), std::int64_t(1)}));
        ASSERT_TRUE(db.execute("INSERT INTO items VALUES (NULL, 'b', NULL, 2)"));
    }

    std::int32_t count()
    {
        std::int32_t n = -1;
        EXPECT_TRUE(db.queryInt("SELECT count(*) FROM items", n));
        return n;
    }

    SQLiteDatabase db;
};

} // namespace

TEST_F(SQLiteFile, QueriesWithBoundValues)
{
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
    std::int32_t value = 77;
    EXPECT_FALSE(db.queryInt("SELECT seqidx, Name FROM items", value)); // two columns
    EXPECT_FALSE(db.queryInt("SELECT seqidx FROM items", value));       // two rows
    EXPECT_FALSE(db.queryInt("SELECT seqidx FROM items WHERE seqidx > 5", value)); // none
    EXPECT_EQ(value, 77);
    EXPECT_TRUE(db.queryInt("SELECT seqidx FROM items WHERE Name = ?1", value, {std::string("b")}));
    EXPECT_EQ(value, 2);

    std::vector<std::string> names{"kept"};
    EXPECT_FALSE(db.queryStrings("SELECT Name, Value FROM items", names));
    EXPECT_EQ(names, (std::vector<std::string>{"kept"}));
    std::vector<SQLiteItemRow> rows(1);
    EXPECT_FALSE(db.queryItemRows("SELECT Name FROM items", rows));
    EXPECT_EQ(rows.size(), 1u);

    EXPECT_FALSE(db.execute("INSERT INTO nowhere VALUES (1)"));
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
    EXPECT_FALSE(notDb.open("C:\\ProgramData\\Velmora\\text.db", kCreate));
    EXPECT_FALSE(notDb.isOpen());
    EXPECT_EQ(zel::test::readFile(zel::test::hostOf("C:\\ProgramData\\Velmora\\text.db")), text);

    // the file keeps what was written; a read-only open reads it
    SQLiteDatabase reader(kPath, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(reader.isOpen());
    EXPECT_TRUE(reader.queryInt("SELECT count(*) FROM items", value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(reader.execute("DELETE FROM items"));

    SQLiteDatabase memory(":memory:", kCreate);
    EXPECT_TRUE(memory.execute("CREATE TABLE t (x)"));
    // reopening closes the connection first: the in-memory table is gone
    ASSERT_TRUE(memory.open(":memory:", kCreate));
    EXPECT_FALSE(memory.queryInt("SELECT count(*) FROM t", value));
}

TEST_F(SQLiteFile, CloseKeepsTheHandleWhileAStatementIsOpen)
{
    sqlite3_stmt* statement = db.prepare("SELECT Name FROM items");
    ASSERT_NE(statement, nullptr);
    EXPECT_FALSE(db.close());
    EXPECT_TRUE(db.isOpen());
    finalizeStatement(statement);
    EXPECT_TRUE(db.close());
    EXPECT_FALSE(db.isOpen());
}
