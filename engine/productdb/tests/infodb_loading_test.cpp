// Loading product-info files from the engine's folders in the test's system root.
#include "support/InfoDbFixture.h"

#include <support/ContainerWriter.h>

#include <gp/FileInformation.h>
#include <gp/StreamDigest.h>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <thread>

using namespace ZEL::PX3;
using productdb_test::enginePath;
using productdb_test::fileIn;
using productdb_test::hints;
using productdb_test::product;
using productdb_test::RecordingInfoDB;
using productdb_test::writeFile;
using zel::commons::UPID;

namespace {

using InfoLoading = productdb_test::StartedLibrary;

const char* const upidA = "11111111-2222-3333-4444-555555555555";
const char* const upidB = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";
const char* const upidC = "cccccccc-bbbb-cccc-dddd-eeeeeeeeeeee";

// The folder is created on each call, so a test can write into it without preparing it first.
// Repeated calls name the same folder, which is why the tests call this again instead of keeping
// the path.
ZEL::GP::Path ownFolder()
{
    ZEL::GP::Path folder;
    folder.localAppData(true, "Orvane");
    folder.createDirectories(true);
    return folder;
}

ZEL::GP::Path sharedFolder()
{
    ZEL::GP::Path folder = enginePath(2);
    folder.createDirectories(true);
    return folder;
}

// The own folder is read before the shared one, and a hints file found there makes the shared one
// unnecessary. The table shows that two names have this effect and that case counts:
// ProductHints.xml stops the load, producthints.xml is read like any other file and the load goes
// on to the shared folder.
TEST_F(InfoLoading, TheHintsFileInTheOwnFolderEndsTheStandardLoad)
{
    const struct {
        const char* ownFile;
        // One flag serves two checks: whether the shared record was found, and, inverted, whether
        // the database noted a hints file.
        bool sharedRead;
    } cases[] = {{"ProductHints.xml", false}, {"Orvane.xml", false}, {"producthints.xml", true}, {"Other.xml", true}};
    for (const auto& c : cases) {
        productdb_test::clearFolder(ownFolder());
        productdb_test::clearFolder(sharedFolder());
        writeFile(fileIn(ownFolder(), c.ownFile), hints(product(upidA, "Own")));
        writeFile(fileIn(sharedFolder(), "Shared.xml"), hints(product(upidB, "Shared")));
        // The database is made anew for each case, since records and the hintsFileSeen mark of the
        // case before would otherwise answer the checks.
        RecordingInfoDB db;
        EXPECT_TRUE(db.loadProductInfoDB("reason"));
        EXPECT_TRUE(db.findProductInfo(UPID::fromString(upidA))) << c.ownFile;
        EXPECT_EQ(db.findProductInfo(UPID::fromString(upidB)) != nullptr, c.sharedRead) << c.ownFile;
        EXPECT_EQ(db.hintsFileSeen, !c.sharedRead) << c.ownFile;
        EXPECT_TRUE(db.logged("ProductInfoDB::loadProductInfoDB reason"));
    }
}

// Three loads run on one database: with a broken hints file, with the same file unchanged, and
// with it repaired. The rule under test is that a file gets a remembered state only after it was
// read successfully. A state kept for a broken file could let a later load pass over it as already
// known.
TEST_F(InfoLoading, AHintsFileThatDoesNotReadIsReadAgainAtTheNextLoad)
{
    const struct {
        const char* what;
        const char* content;
    } cases[] = {
        {"empty", ""},
        {"not XML", "not xml at all"},
        {"wrong root", "<Products/>"},
        {"no product", "<ProductHints><Other/></ProductHints>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        productdb_test::clearFolder(ownFolder());
        productdb_test::clearFolder(sharedFolder());
        const ZEL::GP::Path broken = fileIn(ownFolder(), "ProductHints.xml");
        writeFile(broken, c.content);
        writeFile(fileIn(sharedFolder(), "Shared.xml"), hints(product(upidA, "Shared")));
        RecordingInfoDB db;
        // The result of the load is not checked, because what matters is its effect: the shared
        // record is found although the own folder holds a file with the hints name.
        db.loadProductInfoDB("first");
        EXPECT_TRUE(db.findProductInfo(UPID::fromString(upidA)));
        EXPECT_FALSE(db.hintsFileSeen);
        EXPECT_EQ(db.fileStates().count(broken.fullText), 0u);

        // Unchanged, the broken file is still unknown; the shared folder is read again and a file
        // placed there since is found.
        writeFile(fileIn(sharedFolder(), "New.xml"), hints(product(upidB, "New")));
        // Emptying the log first makes sure the message looked for below was written by the second
        // load and is not left from the first.
        db.lines.clear();
        db.loadProductInfoDB("second");
        // Either message will do, since the cases fail at different stages: some do not parse as
        // XML at all, others parse but lack the expected root or a product.
        EXPECT_TRUE(db.logged("could not open info xml file!") || db.logged("invalid product hints file!"));
        EXPECT_FALSE(db.hintsFileSeen);
        EXPECT_TRUE(db.findProductInfo(UPID::fromString(upidB)));
        EXPECT_EQ(db.fileStates().count(broken.fullText), 0u);
        EXPECT_EQ(db.fileStates().count(fileIn(sharedFolder(), "New.xml").fullText), 1u);

        // Mended, it is read and ends the standard load.
        writeFile(broken, hints(product(upidC, "Own")));
        db.loadProductInfoDB("third");
        EXPECT_TRUE(db.findProductInfo(UPID::fromString(upidC)));
        EXPECT_TRUE(db.hintsFileSeen);
        EXPECT_EQ(db.fileStates().count(broken.fullText), 1u);
    }
}

// Update mode, passed as 1, decides in two steps. An unchanged time is enough to skip a file; with
// a changed time the digest is compared, and equal bytes still skip it. The four loads go through
// first reading, same time, same digest, and mode 0, which skips nothing.
TEST_F(InfoLoading, UpdateModeSkipsWhatIsUnchanged)
{
    const ZEL::GP::Path file = fileIn(sharedFolder(), "A.xml");
    writeFile(file, hints(product(upidA, "A")));
    writeFile(fileIn(sharedFolder(), ".hidden.xml"), hints(product(upidB, "Hidden")));
    writeFile(fileIn(sharedFolder(), "notes.txt"), "text");
    RecordingInfoDB db;
    EXPECT_TRUE(db.loadProductInfosFromDirectory(sharedFolder(), 1));
    EXPECT_EQ(db.size(), 1u); // hidden and non-XML entries are not read
    // The time is copied out of the state now, because the third load replaces it in the same
    // entry and the two are compared afterwards.
    const auto firstTime = db.fileStates().at(file.fullText).lastWrite;

    db.lines.clear();
    EXPECT_TRUE(db.loadProductInfosFromDirectory(sharedFolder(), 1));
    EXPECT_TRUE(db.logged("Known info file w/ unchanged timestamp"));
    EXPECT_TRUE(db.logged("Update mode - info file already known"));

    // The same bytes with a new time: the digest decides, and the new time is kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    writeFile(file, hints(product(upidA, "A")));
    db.lines.clear();
    EXPECT_TRUE(db.loadProductInfosFromDirectory(sharedFolder(), 1));
    EXPECT_TRUE(db.logged("Known info file w/ unchanged md5"));
    // The missing line for record A shows that the file was not merely recognised but that its
    // record was never handed to the store again.
    EXPECT_FALSE(db.logged("ProductInfoDB::addProductInfo: A"));
    // Keeping the new time lets the next update load stop at the cheap time comparison; with the
    // old time it would have to compute the digest on every load.
    EXPECT_NE(db.fileStates().at(file.fullText).lastWrite, firstTime);

    // Mode 0 reads it again and meets the stored record.
    db.lines.clear();
    EXPECT_TRUE(db.loadProductInfosFromDirectory(sharedFolder(), 0));
    // The record read again has the same version as the stored one, and the store answers an equal
    // version with this message too, so the load succeeds without changing anything.
    EXPECT_TRUE(db.logged("Product info with higher version already in db"));
}

TEST_F(InfoLoading, EngineVersionWindow)
{
    const struct {
        const char* attributes;
        bool read;
    } cases[] = {
        {" minPXVersion='0.12'", false},
        {" maxPXVersion='0.11.16'", true},
        {" minPXVersion='0.11.16'", true},
        {" maxPXVersion='0.11.15'", false},
        {" minPXVersion='0.11' maxPXVersion='1'", true},
        {"", true},
    };
    for (const auto& c : cases) {
        productdb_test::clearFolder(ownFolder());
        productdb_test::clearFolder(sharedFolder());
        writeFile(fileIn(sharedFolder(), "A.xml"), hints(product(upidA, "A", "", c.attributes)));
        RecordingInfoDB db;
        // The result is left unchecked and the size is used instead, because the question is only
        // whether the product was stored.
        db.loadProductInfosFromDirectory(sharedFolder(), 0);
        EXPECT_EQ(db.size(), c.read ? 1u : 0u) << c.attributes;
    }
}

// Each case puts one good record in the database, reads one bad file, and then looks for the good
// record again. The bad files range from empty and cut-off texts to wrong structure, failed
// checksums, entity definitions, very deep nesting and malformed JSON.
TEST_F(InfoLoading, BadFilesCostNothingStoredBefore)
{
    // This gives 100000 opened elements and no end tag. The case expects the ordinary message for
    // an unreadable file, so a parser that recursed until the stack ran out would end the whole
    // test program instead.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // A null message means that the outcome is left open: the two entity documents may be refused
    // or read, and only the length of the resulting name is limited. In bomb.xml each level
    // repeats the one before ten times, from 10 characters for a to 1000000 for f, so full
    // expansion would far exceed the limit of 1000.
    const struct {
        const char* name;
        std::string content;
        const char* message;
    } cases[] = {
        {"empty.xml", "", "could not open info xml file!"},
        {"truncated.xml", hints(product(upidB, "B")).substr(0, 60), "could not open info xml file!"},
        {"text.xml", "not xml at all", "could not open info xml file!"},
        {"wrongroot.xml", "<Products>" + product(upidB, "B") + "</Products>", "invalid product hints file!"},
        {"noproduct.xml", "<ProductHints><Other/></ProductHints>", "invalid product hints file!"},
        {"badsum.xml", hints(product(upidB, "B", "", " hash='0123'")), "Invalid checksum (B - UPID: aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee)"},
        {"noname.xml", hints("<Product><UPID>aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee</UPID></Product>"), "Could not read product info data"},
        {"entity.xml", "<?xml version='1.0'?><!DOCTYPE p [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><ProductHints>" + product(upidB, "&x;") + "</ProductHints>", nullptr},
        {"bomb.xml", "<?xml version='1.0'?><!DOCTYPE p [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
                     "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
                     "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>]><ProductHints>"
                + product(upidB, "&f;") + "</ProductHints>",
            nullptr},
        {"deep.xml", "<ProductHints>" + deep, "could not open info xml file!"},
        {"broken.json", R"({"ProductInfos":[{"Item":"Product")", "could not open info json file!"},
        {"badtime.json", std::string(R"({"Timestamp":"yesterday","ProductInfos":[{"Item":"Product","Name":"C","Type":"content","UPID":")") + upidC + R"("}]})", "not a valid product info file!"},
        {"array.json", "[1]", "not a valid product info file!"},
    };
    for (const auto& c : cases) {
        productdb_test::clearFolder(ownFolder());
        productdb_test::clearFolder(sharedFolder());
        writeFile(fileIn(sharedFolder(), "good.xml"), hints(product(upidA, "A")));
        RecordingInfoDB db;
        // The good file has to be read before the bad one exists, and a failure here ends the
        // test, since the later lookup would mean nothing without a stored record.
        ASSERT_TRUE(db.readProductInfo(fileIn(sharedFolder(), "good.xml"), 0));
        writeFile(fileIn(sharedFolder(), c.name), c.content);
        // The result is ignored because the table does not fix it for every case; the message, the
        // surviving record and the name length are what count.
        db.readProductInfo(fileIn(sharedFolder(), c.name), 0);
        if (c.message) {
            EXPECT_TRUE(db.logged(c.message)) << c.name;
        }
        EXPECT_TRUE(db.findProductInfo(UPID::fromString(upidA))) << c.name;
        // Hostile documents store nothing that came out of their entities.
        const ProductInfo* b = db.findProductInfo(UPID::fromString(upidB));
        EXPECT_TRUE(!b || b->Name.size() < 1000) << c.name;
    }
    RecordingInfoDB db;
    // This test writes neither notes.txt nor missing.xml. Both reads return false, and the one
    // with the .txt ending is reported as no product info file.
    EXPECT_FALSE(db.readProductInfo(fileIn(sharedFolder(), "notes.txt"), 0));
    EXPECT_TRUE(db.logged("not a valid product info file!"));
    EXPECT_FALSE(db.readProductInfo(fileIn(sharedFolder(), "missing.xml"), 0));
}

// A database file with some bad entries still counts as read. The product list holds one good
// record, a bare number and an item of another kind; the file list holds one complete entry and
// one without an MD5. Each bad entry is logged and passed over, and the good ones beside it take
// effect.
TEST_F(InfoLoading, JsonDatabaseAndItsFileInfos)
{
    const ZEL::GP::Path known = fileIn(sharedFolder(), "Known.xml");
    writeFile(known, hints(product(upidB, "Known")));
    ZEL::GP::FileInformation information;
    ASSERT_TRUE(known.fileInfo(information));
    const std::string time = boost::posix_time::to_iso_extended_string(information.modified);
    // Forward slashes spare the JSON text from escaping each backslash. The reader has to turn
    // them back, because the state is looked up by the path with backslashes when the folder is
    // scanned.
    std::string forward = known.fullText;
    for (char& ch : forward)
        if (ch == '\\')
            ch = '/';
    // The extended ISO text has a T between date and time and may end in a fraction. Taking 10
    // characters from 0 and 8 from 11 turns 2026-12-01T10:00:00.123456 into 2026-12-01 10:00:00.
    const std::string database = std::string(R"({"ProductInfos":[{"Item":"Product","Name":"J","Type":"content","UPID":")") + upidA + R"("},5,{"Item":"Other"}],"FileInfos":[{"FileName":")" + forward + R"(","Timestamp":")" + time.substr(0, 10) + " " + time.substr(11, 8) + R"(","MD5":")" + ZEL::GP::fileChecksum(known, 1) + R"("},{"FileName":"C:/a.xml","Timestamp":"2020-01-01 00:00:00"}]})";
    writeFile(fileIn(sharedFolder(), "db.json"), database);
    RecordingInfoDB db;
    EXPECT_TRUE(db.readProductInfo(fileIn(sharedFolder(), "db.json"), 0));
    EXPECT_TRUE(db.findProductInfo(UPID::fromString(upidA)));
    EXPECT_TRUE(db.logged("No timestamp in db"));
    EXPECT_TRUE(db.logged("Invalid product info in JSON file"));
    EXPECT_TRUE(db.logged("Could not read product info data"));
    EXPECT_TRUE(db.logged("Invalid file info in JSON file"));
    // The primed state makes the file count as known in update mode (here through its digest: the
    // file system keeps fractions of a second, the database whole seconds).
    db.loadProductInfosFromDirectory(sharedFolder(), 1);
    // Known.xml does hold a record for this UPID, so its absence proves that the file was skipped
    // on the strength of the state from the database alone.
    EXPECT_EQ(db.findProductInfo(UPID::fromString(upidB)), nullptr);

    // A JSON file may also consist of one product object with no list around it.
    writeFile(fileIn(sharedFolder(), "single.json"), std::string(R"({"Item":"Product","Name":"S","Type":"content","UPID":")") + upidC + "\"}");
    EXPECT_TRUE(db.readProductInfo(fileIn(sharedFolder(), "single.json"), 0));
    EXPECT_TRUE(db.findProductInfo(UPID::fromString(upidC)));
}

// The time of a file state a database primes, in the forms its time texts take: the plain form
// with every field in range, and the others the general reading accepts or refuses (a refused time
// ends the read, and the states primed before it stay).
TEST_F(InfoLoading, FileInfoTimesReadAsDatesAndTimes)
{
    using boost::posix_time::time_from_string;
    // The table covers month names, slashes, missing seconds and fractions. An hour beyond 23
    // carries over, so 25:00 on the first becomes 01:00 on the second, while a day or month that
    // does not exist is refused. The year 1400 is the earliest the date library can hold, which is
    // why 1399 fails. A date with no time is refused as well.
    const struct {
        const char* text;
        const char* expected; // null: the database does not read
    } cases[] = {
        {"2026-12-01 10:00:00", "2026-12-01 10:00:00"},
        {"2024-02-29 23:59:59", "2024-02-29 23:59:59"},
        {"1400-01-01 00:00:00", "1400-01-01 00:00:00"},
        {"2026-Dec-01 10:00:00", "2026-12-01 10:00:00"},
        {"2026/12/01 10:00:00", "2026-12-01 10:00:00"},
        {"2026-12-01 25:00:00", "2026-12-02 01:00:00"},
        {"2026-12-01 10:00", "2026-12-01 10:00:00"},
        {"2026-12-01 10:00:00.5", "2026-12-01 10:00:00.500"},
        {"2026-02-30 10:00:00", nullptr},
        {"2026-13-01 00:00:00", nullptr},
        {"1399-12-31 00:00:00", nullptr},
        {"2026-12-01", nullptr},
    };
    for (const auto& c : cases) {
        writeFile(fileIn(sharedFolder(), "times.json"),
            std::string(R"({"Timestamp":"2026-12-01 10:00:00","ProductInfos":[],"FileInfos":[)")
                + R"({"FileName":"C:/first.xml","Timestamp":"2020-01-01 00:00:00","MD5":"00"},)"
                + R"({"FileName":"C:/dir/known.xml","Timestamp":")" + c.text + R"(","MD5":"ab"}]})");
        RecordingInfoDB db;
        EXPECT_EQ(db.readProductInfo(fileIn(sharedFolder(), "times.json"), 0), c.expected != nullptr) << c.text;
        const auto& states = db.fileStates();
        // The assertion guards the at() calls that follow, which would throw for a missing key.
        // The keys have backslashes although the JSON text used forward slashes.
        ASSERT_EQ(states.count("C:\\first.xml"), 1u) << c.text;
        EXPECT_EQ(states.at("C:\\first.xml").lastWrite, time_from_string("2020-01-01 00:00:00")) << c.text;
        if (!c.expected) {
            EXPECT_TRUE(db.logged("not a valid product info file!")) << c.text;
            EXPECT_EQ(states.count("C:\\dir\\known.xml"), 0u) << c.text;
            continue;
        }
        ASSERT_EQ(states.count("C:\\dir\\known.xml"), 1u) << c.text;
        EXPECT_EQ(states.at("C:\\dir\\known.xml").lastWrite, time_from_string(c.expected)) << c.text;
        EXPECT_EQ(states.at("C:\\dir\\known.xml").md5, "ab") << c.text;
    }
}

// The container gets one section with one small item, so it has a body besides the info part. The
// metadata goes in unchanged, which lets a case pass broken XML or trailing zero bytes. The name
// is where the cases put the version text.
std::string containerWith(const std::string& metadata, const std::string& name)
{
    zel::test::ContainerSpec spec;
    spec.name = name;
    spec.metadata = metadata;
    spec.sections.push_back({});
    spec.sections.back().items.push_back({"data", 1, 1, "payload"});
    return zel::test::buildContainer(spec);
}

// Reading a container takes two calls: readMonolithInfo fills the document and the version, then
// readProductInfoXml stores the record found in the document. The cases show that zero bytes after
// the XML do no harm, that of two products only the first is stored, and that a name without a
// version is reported but does not stop the read.
TEST_F(InfoLoading, ContainerInfoParts)
{
    const struct {
        std::string metadata;
        const char* name;
        bool read;
        bool stored;
        const char* message;
    } cases[] = {
        {hints(product(upidA, "Lib")) + std::string(4, '\0'), "1.2.3", true, true, nullptr},
        {hints(product(upidA, "Lib") + product(upidB, "Second")), "1.2.3", true, true,
            "More than one valid product info node in monolith file!"},
        {hints("<Product><UPID>11111111-2222-3333-4444-555555555555</UPID><Name>App</Name><Type>app</Type></Product>"), "1.0",
            false, false, nullptr},
        {hints(product(upidA, "Lib")), "no version", true, true, "no valid version info in monolith file!"},
        {"<broken", "1.0", false, false, "error parsing info part of monolith file!"},
    };
    for (const auto& c : cases) {
        productdb_test::clearFolder(ownFolder());
        // A stored case leaves Lib.xml in the shared folder. Without clearing it, the check for
        // that file could be met by the one an earlier case wrote.
        productdb_test::clearFolder(sharedFolder());
        const ZEL::GP::Path container = fileIn(ownFolder(), "library.zelcnt");
        writeFile(container, containerWith(c.metadata, c.name));
        RecordingInfoDB db;
        zelxml::Document document;
        zel::commons::VersionNumber version;
        bool read = db.readMonolithInfo(container, document, version);
        ProductInfo* out = nullptr;
        // The second step needs the document filled by the first, so it runs only after a success.
        // Otherwise out stays null and the first result stands.
        if (read)
            read = db.readProductInfoXml(document, boost::posix_time::ptime(), &out, true, true);
        EXPECT_EQ(read, c.read) << c.metadata;
        EXPECT_EQ(db.findProductInfo(UPID::fromString(upidA)) != nullptr, c.stored) << c.metadata;
        EXPECT_EQ(db.findProductInfo(UPID::fromString(upidB)), nullptr);
        if (c.message) {
            EXPECT_TRUE(db.logged(c.message)) << c.metadata;
        }
        if (c.stored) {
            // The caller receives the stored record itself, not a copy, so the pointer must equal
            // the one a lookup gives.
            EXPECT_EQ(out, db.findProductInfo(UPID::fromString(upidA)));
            EXPECT_TRUE(fileIn(sharedFolder(), "Lib.xml").exists()); // written back as a file of its own
        }
    }
    RecordingInfoDB db;
    zelxml::Document document;
    zel::commons::VersionNumber version;
    EXPECT_FALSE(db.readMonolithInfo(fileIn(ownFolder(), "missing.zelcnt"), document, version));
    EXPECT_TRUE(db.logged("could not open monolith file!"));
}

} // namespace
