// Records written back as product-info files of their own.
#include "support/InfoDbFixture.h"

#include <oslayer/DirectoryListing.h>

#include <gtest/gtest.h>

using namespace ZEL::PX3;
using productdb_test::enginePath;
using productdb_test::fileIn;
using productdb_test::RecordingInfoDB;
using productdb_test::Xml;
using zel::commons::UPID;

namespace {

using InfoFiles = productdb_test::StartedLibrary;

// Hidden names are kept in the result, so a forgotten staging file would show up in a comparison.
// The names are sorted because a directory listing promises no order, and a folder that cannot be
// opened gives an empty list.
std::vector<std::string> entriesOf(const ZEL::GP::Path& folder)
{
    std::vector<std::string> names;
    auto listing = zel::os::DirectoryListing::open(folder.getDirectory());
    zel::os::FindEntry entry;
    while (listing && listing->next(entry))
        if (entry.name != "." && entry.name != "..")
            names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// The records all share one UPID and differ only in name. That UPID also serves as the file name
// when nothing usable is left of the name itself.
ProductInfo namedRecord(const std::string& name)
{
    ProductInfo record;
    record.Name = name;
    record.InternalName = name;
    record.UPID = UPID::fromString("11111111-2222-3333-4444-555555555555");
    record.Type = 4;
    return record;
}

// Foo.xml and Foo 1.xml are taken, so the store has to go on to Foo 2.xml. The two existing files
// hold plain text that is no product info, which shows that a name counts as taken whatever the
// file contains.
TEST_F(InfoFiles, NumbersTheNameAndNeverReplaces)
{
    const ZEL::GP::Path shared = enginePath(2);
    productdb_test::writeFile(fileIn(shared, "Foo.xml"), "first");
    productdb_test::writeFile(fileIn(shared, "Foo 1.xml"), "second");
    RecordingInfoDB db;
    ASSERT_TRUE(db.storeProductInfoFile(namedRecord("Foo")));
    EXPECT_EQ(entriesOf(shared), (std::vector<std::string>{"Foo 1.xml", "Foo 2.xml", "Foo.xml"}));
    EXPECT_EQ(productdb_test::readFile(fileIn(shared, "Foo.xml")), "first");
    EXPECT_TRUE(db.readProductInfo(fileIn(shared, "Foo 2.xml"), 0));
    EXPECT_EQ(db.findProductInfo(UPID::fromString("11111111-2222-3333-4444-555555555555"))->Name, "Foo");
    const std::string text = productdb_test::readFile(fileIn(shared, "Foo 2.xml"));
    EXPECT_NE(text.find("<ProductHints spec=\"1.0.16\">"), std::string::npos) << text;
}

// Separators, colons and control characters are dropped, then dots and spaces at the ends. Thus
// ..\..\x shrinks to x, and three spaces leave nothing, so the UPID is used. The order of the
// cases matters: a/b takes ab.xml first, so a:b, which reduces to the same text, becomes ab 1.xml.
TEST_F(InfoFiles, HostileNamesStayInTheFolder)
{
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"..\\..\\x", "x.xml"},
        {"a/b", "ab.xml"},
        {".hidden", "hidden.xml"},
        {"a:b", "ab 1.xml"},
        {"tab\there\n", "tabhere.xml"},
        {"trailing. . ", "trailing.xml"},
        {"   ", "11111111-2222-3333-4444-555555555555.xml"},
        {"C:\\Windows\\evil", "CWindowsevil.xml"},
    };
    const ZEL::GP::Path shared = enginePath(2);
    RecordingInfoDB db;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        ASSERT_TRUE(db.storeProductInfoFile(namedRecord(c.name))) << c.name;
        expected.push_back(c.file);
        // A separate reader is used, so the check rests on the written file and not on anything
        // the storing database remembers.
        ProductInfoDB reader(Engine::instance());
        EXPECT_TRUE(reader.readProductInfo(fileIn(shared, c.file), 0)) << c.name;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entriesOf(shared), expected); // nothing else, and no staging file left
    ZEL::GP::Path parent;
    ASSERT_TRUE(ZEL::GP::Path(shared.getDirectory()).parent(parent));
    EXPECT_FALSE(fileIn(parent, "x.xml").exists());
}

// The handle is taken before the shutdown and used again after it. This way the last check sees
// that deInit emptied the very database that had been loaded, and that the handle may still be
// asked for its size.
TEST_F(InfoFiles, EngineStartMakesTheDatabaseAndShutDownEmptiesIt)
{
    Engine& engine = Engine::instance();
    ASSERT_EQ(engine.init(), ZEL::PA::ERROR_NO_ERROR);
    auto db = engine.productInfoDB();
    ASSERT_TRUE(db);
    productdb_test::writeFile(fileIn(enginePath(2), "A.xml"),
        productdb_test::hints(productdb_test::product("11111111-2222-3333-4444-555555555555", "A")));
    db->loadProductInfoDB("test");
    EXPECT_EQ(db->size(), 1u);
    engine.deInit();
    EXPECT_EQ(db->size(), 0u);
}

} // namespace
