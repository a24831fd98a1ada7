/*
 * Exercises resource lookups end to end: a test registers resource types, writes files or database
 * rows under Windows-style folders mapped onto the host, then asks the manager and compares the
 * error code and the returned text. File types answer with a path, database and JSON types with
 * the value itself. The types have to be registered before a lookup, and the manager keeps answers
 * between lookups, so the order of writes, removals and calls within a test matters. The last test
 * takes the same route through the engine and its communicator instead of the fixture's manager.
 */
#include "ResourceFixture.h"
#include "ResourceTables.h"

#include "engine/ResourceFinder.h"
#include "engine/ResourceTypeDescriptor.h"
#include "engine/StaticCommunicator.h"

#include <gp/Path.h>

#include <filesystem>

using namespace ZEL::PX3;
using resource_test::ResourceTest;
using resource_test::Row;
using ZEL::PA::eError;
using zel::test::hostOf;
using zel::test::putFile;

namespace {

class ResourceLookup : public ResourceTest {
protected:
    // Registers one type for each storage kind. A failed assertion names the type through the
    // streamed text.
    void SetUp() override
    {
        // The base SetUp has to run first, as the next lines already use the inherited manager.
        ResourceTest::SetUp();
        common = manager->commonFolder();
        local = manager->localFolder();
        for (const auto& type : {ResourceTypeDescriptor{ResourceTypeDescriptor::File, "image", {"png", "jpg"}},
                 ResourceTypeDescriptor{ResourceTypeDescriptor::Database, "tables", {}},
                 ResourceTypeDescriptor{ResourceTypeDescriptor::JSONDistributedDatabase, "color", {}}})
            ASSERT_EQ(manager->addResourceTypeFromDescriptor(type), ZEL::PA::ERROR_NO_ERROR) << type.name;
    }

    // Looks a resource up, checks the error code and hands back the text for the caller to
    // compare. It uses EXPECT because the ASSERT macros return without a value and so do not
    // compile in a function that returns a string.
    std::string find(const std::string& type, const std::string& location, const std::string& name, bool hierarchical,
        eError expected = ZEL::PA::ERROR_NO_ERROR)
    {
        // A leftover value makes clearing visible: a failed lookup has to overwrite it, since
        // callers compare the result with an empty string.
        std::string out = "stale";
        EXPECT_EQ(manager->getResource(type, location, name, out, hierarchical), expected)
            << type << " " << location << " " << name << " " << hierarchical;
        return out;
    }

    // Writes the rows into the common folder's database for the type, for example
    // _DatabaseResources\tables\tables.db. A failed ASSERT leaves just this helper, not the test
    // that called it.
    void writeTables(const std::string& type, const std::vector<Row>& rows)
    {
        ASSERT_TRUE(resource_test::writeResourceDatabase(
            hostOf(common + "_DatabaseResources\\" + type + "\\" + type + ".db"), type, rows));
    }

    // Both folder texts end with a separator, so the tests append relative paths such as image\A
    // directly.
    std::string common;
    std::string local;
};

} // namespace

TEST_F(ResourceLookup, FileCandidatesLocalFolderAndDeepestLevelFirst)
{
    for (const std::string* folder : {&common, &local}) {
        putFile(*folder + "image\\A\\B\\logo.png", "deep");
        putFile(*folder + "image\\A\\logo.jpg", "upper");
        putFile(*folder + "image\\A\\default\\mark.png", "default");
    }
    // With no copy in the local folder, this name shows that a lookup goes on to the common
    // folder.
    putFile(common + "image\\A\\B\\only.png", "common only");
    // With the flag set, the search climbs: A|B|C has no folder C, so the answer is logo.png in
    // A\B. For A|C the search ends in A, where the asked logo.gif is answered by logo.jpg, because
    // the registered extensions count and not the one in the name. Without the flag just the given
    // level is searched, so mark is not found from A|B.
    const struct {
        const char* location;
        const char* name;
        bool hierarchical;
        std::string expected; // empty: 18
    } cases[] = {
        {"A|B", "logo", true, local + "image\\a\\b\\logo.png"},
        {"A|B", "logo", false, local + "image\\A\\B\\logo.png"},
        {"A", "logo", false, local + "image\\A\\logo.jpg"},
        // A level's own folder before its "default" folder, the deeper level before both.
        {"A|B", "mark", true, local + "image\\a\\default\\mark.png"},
        {"A|B", "mark", false, ""},
        {"A|B", "only", true, common + "image\\a\\b\\only.png"},
        {"A|B|C", "logo", true, local + "image\\a\\b\\logo.png"},
        {"A|C", "logo.gif", true, local + "image\\a\\logo.jpg"},
        {"Z", "logo", true, ""},
    };
    for (const auto& c : cases) {
        // An empty expected path stands for a row that has to fail, so the error code is derived
        // from it.
        const std::string found = find("image", c.location, c.name, c.hierarchical,
            c.expected.empty() ? ZEL::PA::ERROR_DOES_NOT_EXIST : ZEL::PA::ERROR_NO_ERROR);
        // Existing folders are found whatever their letter case.
        if (!c.expected.empty())
            EXPECT_EQ(zel::test::readFile(hostOf(found)), zel::test::readFile(hostOf(c.expected)))
                << c.location << " " << c.name;
        else
            EXPECT_EQ(found, "");
    }
}

TEST_F(ResourceLookup, VendorPrefixesAddressTheSameResources)
{
    putFile(local + "image\\A\\B\\logo.png", "x");
    // The answer for the plain location is the yardstick: the prefixed forms must give the same
    // path text, not merely a file with equal content.
    const std::string plain = find("image", "A|B", "logo", true);
    EXPECT_EQ(find("image", "|Velmora|A|B", "logo", true), plain);
    EXPECT_EQ(find("image", "|A|B", "logo", true), plain);
    // Another vendor is a level of its own.
    find("image", "|Acme|A|B", "logo", true, ZEL::PA::ERROR_DOES_NOT_EXIST);
}

TEST_F(ResourceLookup, CachedValuesAreCheckedAgainBeforeTheyAreGiven)
{
    putFile(common + "image\\A\\logo.png", "common");
    const std::string first = find("image", "A", "logo", true);
    // rfind with position 0 can match at the start alone, which makes it a prefix test: the path
    // has to begin with the common folder.
    EXPECT_EQ(first.rfind(common, 0), 0u) << first;
    // A better file now would be the finder's answer; the cache still gives the first.
    putFile(local + "image\\A\\logo.png", "local");
    EXPECT_EQ(find("image", "A", "logo", true), first);
    // Once the cached file is gone, the finder is asked again.
    std::filesystem::remove(hostOf(first));
    EXPECT_EQ(find("image", "A", "logo", true).rfind(local, 0), 0u);
    // With the last copy gone as well, neither the cached path nor a new search may give an
    // answer.
    std::filesystem::remove(hostOf(local + "image\\A\\logo.png"));
    EXPECT_EQ(find("image", "A", "logo", true, ZEL::PA::ERROR_DOES_NOT_EXIST), "");
}

TEST_F(ResourceLookup, LocationsThatLeaveTheResourceFoldersAreRefused)
{
    // Files outside the type's folder that a location or name could otherwise reach.
    putFile(common + "secret.png", "outside");
    // This file lets the plain lookup at the end of the test succeed.
    putFile(common + "image\\A\\secret.png", "inside");
    putFile("C:\\other\\secret.png", "elsewhere");
    for (const char* location : {"..", "A|..", "A\\..", "A/..", ".", "C:", "A|C:\\other", "..\\..\\..\\..\\..\\other"})
        EXPECT_EQ(find("image", location, "secret", false, ZEL::PA::ERROR_DOES_NOT_EXIST), "") << location;
    // Names are held to the same rule as locations: parent steps with either separator and drive
    // prefixes find nothing.
    for (const char* name : {"..\\secret", "../secret", "C:secret", ".."})
        EXPECT_EQ(find("image", "A", name, false, ZEL::PA::ERROR_DOES_NOT_EXIST), "") << name;
    // With the flag every part becomes a folder name of its own: nothing leaves.
    EXPECT_EQ(find("image", "..", "secret", true, ZEL::PA::ERROR_DOES_NOT_EXIST), "");
    // The counter-check: if the type found nothing at all, the refusals above would pass too, but
    // this line would fail.
    EXPECT_NE(find("image", "A", "secret", false), "");
}

TEST_F(ResourceLookup, DatabaseCandidatesAndAnswers)
{
    // A row holds location, name, value and a number. The name fallback exists at three levels
    // with different values, so the value returned tells which candidate answered.
    writeTables("tables", {{"A|B", "exact", "ab", 0}, {"A|default", "fallback", "a-default", 0}, {"A", "fallback", "a", 0}, {"default", "fallback", "root-default", 0}, {"A", "upper", "a-upper", 0}, {"A|B", "twice", "1", 0}, {"A|B", "twice", "2", 0}, {"x\\|y", "escaped", "kept whole", 0}});
    // From A|B, fallback has no row of its own level, so A|default answers before A. From Q it
    // comes from the root default row. Two rows for one location and name, as with twice, are an
    // error and not a choice of the first. A location with quotes is compared as plain text and
    // matches no row.
    const struct {
        const char* location;
        const char* name;
        bool hierarchical;
        eError result;
        const char* value;
    } cases[] = {
        {"A|B", "exact", true, ZEL::PA::ERROR_NO_ERROR, "ab"},
        {"A|B", "fallback", true, ZEL::PA::ERROR_NO_ERROR, "a-default"},
        {"A|B", "upper", true, ZEL::PA::ERROR_NO_ERROR, "a-upper"},
        {"Q", "fallback", true, ZEL::PA::ERROR_NO_ERROR, "root-default"},
        {"A|B", "fallback", false, ZEL::PA::ERROR_DOES_NOT_EXIST, ""},
        {"A|B", "twice", true, ZEL::PA::ERROR_DATABASE_QUERY, ""},
        {"A|B", "nothing", true, ZEL::PA::ERROR_DOES_NOT_EXIST, ""},
        {"x\\|y", "escaped", true, ZEL::PA::ERROR_NO_ERROR, "kept whole"},
        {"A' OR '1'='1", "exact", false, ZEL::PA::ERROR_DOES_NOT_EXIST, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find("tables", c.location, c.name, c.hierarchical, c.result), c.value) << c.location << " " << c.name;
    // The order behind the answers above: the last part is first replaced by default and then
    // dropped, which puts A|default ahead of A.
    EXPECT_EQ(DatabaseResourceFinder::candidateLocations("A|B", true),
        (std::vector<std::string>{"A|B", "A|default", "A", "default"}));
}

TEST_F(ResourceLookup, EncipheredRowsAreKnownThroughTheListing)
{
    writeTables("tables", {{"Keys", "logo", "hidden value", 3}, {"Keys", "broken", "x", 4}, {"Plain", "shown", "plain value", 0}});
    // Spoil the cells of one row: it lists with an empty value instead of failing.
    {
        // The connection is closed again before the first lookup, so the manager reads the
        // finished change and meets no open handle.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(hostOf(common + "_DatabaseResources\\tables\\tables.db").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "UPDATE tables SET Value = 'not*base64', seqidx = 4 WHERE seqidx = 4;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // The intact row has to be readable although another row of the same table is spoiled.
    EXPECT_EQ(find("tables", "Keys", "logo", false), "hidden value");
    // Location and name match without regard to letter case.
    EXPECT_EQ(find("tables", "KEYS", "LOGO", true), "hidden value");
    EXPECT_EQ(find("tables", "Plain", "shown", false), "plain value");
    EXPECT_TRUE(manager->cacheFilled());
}

TEST_F(ResourceLookup, BrokenDatabasesAnswerWithoutValues)
{
    // A file that is not a database counts as holding no resources, whereas a real database
    // without the expected table, further down, reports a query error.
    putFile(common + "_DatabaseResources\\tables\\tables.db", "this is no database");
    EXPECT_EQ(find("tables", "A", "x", true, ZEL::PA::ERROR_DOES_NOT_EXIST), "");
    // A table of another shape makes every query fail.
    std::filesystem::remove(hostOf(common + "_DatabaseResources\\tables\\tables.db"));
    sqlite3* db = nullptr;
    // sqlite3_open creates the missing file but no folders; the folder is still there from the
    // putFile call above.
    ASSERT_EQ(sqlite3_open(hostOf(common + "_DatabaseResources\\tables\\tables.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE other (x TEXT);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // A second manager starts without anything the first one kept from its lookup in the earlier
    // file.
    ResourceManager fresh(engineDB, std::string(), Engine::instance());
    ASSERT_EQ(fresh.addResourceTypeFromDescriptor({ResourceTypeDescriptor::Database, "tables", {}}), ZEL::PA::ERROR_NO_ERROR);
    std::string out;
    EXPECT_EQ(fresh.getResource("tables", "A", "x", out, true), ZEL::PA::ERROR_DATABASE_QUERY);
    // A type that was not registered gives the same error as a missing resource.
    EXPECT_EQ(find("nosuchtype", "A", "x", true, ZEL::PA::ERROR_DOES_NOT_EXIST), "");
}

TEST_F(ResourceLookup, DistributedDatabaseFilesBeforeTheDatabase)
{
    writeTables("color", {{"Keys", "header", "#000000", 0}, {"Keys", "text", "#111111", 0}});
    // The file is named after the type and lies in a folder named after the location; its members
    // are the resource names. Since header is in the database too, with #000000, the answer
    // #ff0000 shows that the file goes first.
    putFile(local + "dist_database\\Keys\\color.json", R"({"header":"#ff0000"})");
    EXPECT_EQ(find("color", "Keys", "header", false), "#ff0000");
    // A member the file lacks comes from the database.
    EXPECT_EQ(find("color", "Keys", "text", false), "#111111");
    // A file that does not parse falls back too.
    putFile(local + "dist_database\\Other\\color.json", R"({"header": )");
    // The database has no row for Other, so the fallback ends in a plain miss and not in a parse
    // error.
    EXPECT_EQ(find("color", "Other", "header", false, ZEL::PA::ERROR_DOES_NOT_EXIST), "");
}

TEST_F(ResourceLookup, TypeRegistrations)
{
    // The type name becomes part of folder and file names, so an empty name, a quote, a parent
    // step or a separator is refused. The length limit is 32: 33 letters fail and 32 pass. A file
    // type also needs at least one extension.
    const struct {
        ResourceTypeDescriptor type;
        eError result;
        const char* logged; // nullptr: no error line
    } cases[] = {
        {{ResourceTypeDescriptor::File, "", {"png"}}, ZEL::PA::ERROR_INVALID_ARGUMENT, nullptr},
        {{ResourceTypeDescriptor::File, "icons", {}}, ZEL::PA::ERROR_INVALID_ARGUMENT,
            "ERROR: ResourceManager::addResourceTypeFromDescriptor : fatal error: file extension(s) missing for file resource type"},
        {{3, "icons", {"png"}}, ZEL::PA::ERROR_INVALID_ARGUMENT,
            "ERROR: ResourceManager::addResourceTypeFromDescriptor : fatal error: unsupported storage type: 3"},
        {{ResourceTypeDescriptor::Database, "a\"b", {}}, ZEL::PA::ERROR_INVALID_ARGUMENT, nullptr},
        {{ResourceTypeDescriptor::File, "..", {"png"}}, ZEL::PA::ERROR_INVALID_ARGUMENT, nullptr},
        {{ResourceTypeDescriptor::File, "a\\b", {"png"}}, ZEL::PA::ERROR_INVALID_ARGUMENT, nullptr},
        {{ResourceTypeDescriptor::File, std::string(33, 'a'), {"png"}}, ZEL::PA::ERROR_INVALID_ARGUMENT, nullptr},
        {{ResourceTypeDescriptor::File, std::string(32, 'a'), {"png"}}, ZEL::PA::ERROR_NO_ERROR,
            "ResourceManager::addResourceTypeFromDescriptor : aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa added to ResourceManager"},
    };
    for (const auto& c : cases) {
        // Remembers where the log ends, so that lines from earlier rows cannot satisfy this one.
        const std::size_t before = loggedLines().size();
        EXPECT_EQ(manager->addResourceTypeFromDescriptor(c.type), c.result) << c.type.name;
        const auto lines = loggedLines();
        bool found = false;
        for (std::size_t i = before; i < lines.size(); ++i)
            found = found || (c.logged && lines[i].find(c.logged) != std::string::npos);
        EXPECT_EQ(found, c.logged != nullptr) << c.type.name;
    }
    // A type added again replaces the earlier finder.
    putFile(local + "image\\A\\logo.gif", "gif");
    // The file exists, but SetUp registered png and jpg alone. This miss must not stick, as the
    // same lookup has to succeed once gif is registered.
    find("image", "A", "logo", false, ZEL::PA::ERROR_DOES_NOT_EXIST);
    ASSERT_EQ(manager->addResourceTypeFromDescriptor({ResourceTypeDescriptor::File, "image", {"gif"}}), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_NE(find("image", "A", "logo", false), "");
}

TEST_F(ResourceLookup, TheEngineAnswersThroughItsCommunicator)
{
    using namespace ZEL::PA;
    std::string out;
    // Before the communicator is initialized the engine refuses lookups with an error of its own,
    // distinct from a missing resource.
    EXPECT_EQ(Engine::instance().getResource("image", "A", "logo", out, true), ERROR_NOT_INITIALIZED);
    ASSERT_EQ(initializeCommunicator(), ERROR_NO_ERROR);
    // The call needs its qualified name: the variable being declared is already in scope in its
    // own initializer and would hide the function.
    StaticCommunicator* communicator = ZEL::PA::communicator();
    ASSERT_NE(communicator, nullptr);
    ASSERT_TRUE(Engine::instance().isInitialized());
    // Asked for after initialization, because the files have to lie where the engine's own manager
    // searches.
    const std::string folder = Engine::instance().resourceManager()->commonFolder();
    putFile(folder + "image\\A\\logo.png", "x");
    putFile(folder + "dist_database\\A\\shortname.json", R"({"logo":"Short"})");
    EXPECT_EQ(communicator->lookupResource("image", "A", "logo", out, true), ERROR_NO_ERROR);
    EXPECT_EQ(zel::test::readFile(hostOf(out)), "x");
    // Here the answer is the JSON member's value, while the image lookup above returned a path
    // whose file had to be read.
    EXPECT_EQ(communicator->lookupResource("shortname", "A", "logo", out, false), ERROR_NO_ERROR);
    EXPECT_EQ(out, "Short");
    EXPECT_EQ(communicator->lookupResource("nothing", "A", "logo", out, false), ERROR_DOES_NOT_EXIST);
    const ResourceTypeDescriptor bad{ResourceTypeDescriptor::File, "icons", {}};
    EXPECT_EQ(communicator->addResourceTypeFromDescriptor(bad), ERROR_INVALID_ARGUMENT);
    // The refused attempt leaves nothing behind that blocks the name: icons can be added once it
    // has an extension.
    const ResourceTypeDescriptor good{ResourceTypeDescriptor::File, "icons", {"ico"}};
    EXPECT_EQ(communicator->addResourceTypeFromDescriptor(good), ERROR_NO_ERROR);
}
