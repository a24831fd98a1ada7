// The store: adding and merging records, their identities, numbers and registry keys.
#include "support/InfoDbFixture.h"

#include <gtest/gtest.h>

using namespace ZEL::PX3;
using productdb_test::RecordingInfoDB;
using productdb_test::Xml;
using zel::commons::UPID;

namespace {

using InfoStore = productdb_test::StartedLibrary;

// The first UPID sorts before the second, and the lookup test below depends on this. Swapping the
// values would turn its expected answers round.
const char* const upidA = "11111111-2222-3333-4444-555555555555";
const char* const upidB = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";

// Reads one record into a record of the database's pool.
ProductInfo* record(RecordingInfoDB& db, const std::string& body, std::uint32_t version = 1)
{
    Xml xml;
    // The record has to come from the pool of the same database, because addProductInfo takes it
    // over and gives it back to that pool when it is merged or refused. The counts of inUse in the
    // tests rely on this.
    ProductInfo* info = db.pool().allocate();
    EXPECT_TRUE(info->readXml(xml.parse("<Product version='" + std::to_string(version) + "'><Type>content</Type>" + body + "</Product>")))
        << body;
    return info;
}

std::string upidTag(const char* upid) { return std::string("<UPID>") + upid + "</UPID>"; }

// Only a higher version replaces what is stored. With equal versions the new record is released,
// the pointer is redirected to the stored one, and the write-back asked for by the second argument
// does not take place, so not even the folder is created.
TEST_F(InfoStore, EqualVersionsKeepTheFirst)
{
    RecordingInfoDB db;
    ProductInfo* first = record(db, upidTag(upidA) + "<Name>First</Name><RegKey>K</RegKey><SNPID>001</SNPID>");
    db.addProductInfo(first, false);
    ProductInfo* second = record(db, upidTag(upidA) + "<Name>Second</Name><RegKey>K</RegKey><SNPID>001</SNPID>");
    db.addProductInfo(second, true);
    EXPECT_EQ(second, first); // the caller's pointer is the stored record
    EXPECT_EQ(db.size(), 1u);
    EXPECT_EQ(first->Name, "First");
    EXPECT_TRUE(db.logged("Product info with higher version already in db"));
    EXPECT_EQ(db.pool().inUse(), 1u);
    EXPECT_FALSE(productdb_test::enginePath(2).directoryExists()); // the write-back was cancelled
}

// An update copies the new content into the stored object, so pointers handed out earlier stay
// valid. The indexes must follow: the old registry key and the numbers 1 and 2, written together
// as 001002, disappear, and NewKey and 3 take their place.
TEST_F(InfoStore, AHigherVersionUpdatesTheStoredObjectInPlace)
{
    RecordingInfoDB db;
    ProductInfo* stored = record(db, upidTag(upidA) + "<Name>Old</Name><RegKey>OldKey</RegKey><SNPID>001002</SNPID>", 1);
    db.addProductInfo(stored, false);
    // The time is set on the stored record only. It must survive the update, which changes the
    // other fields.
    stored->Timestamp = boost::posix_time::ptime(boost::gregorian::date(2020, 1, 1));
    ProductInfo* update = record(db, upidTag(upidA) + "<Name>New</Name><RegKey>NewKey</RegKey><SNPID>003</SNPID>", 2);
    db.addProductInfo(update, false);
    EXPECT_EQ(update, stored);
    EXPECT_EQ(stored->Name, "New");
    EXPECT_EQ(stored->Timestamp, boost::posix_time::ptime(boost::gregorian::date(2020, 1, 1)));
    EXPECT_EQ(db.registryKeys().count("OldKey"), 0u);
    EXPECT_EQ(db.registryKeys().at("NewKey"), stored);
    EXPECT_EQ(db.knownPids(), (std::set<std::uint32_t>{3}));
    EXPECT_EQ(db.findProductInfoBySnpid(1), nullptr);
    EXPECT_EQ(db.findProductInfoBySnpid(3), stored);
    EXPECT_EQ(db.pool().inUse(), 1u);
}

// A record without a UPID is given a random one and marked as such, and the registry key then
// serves to recognise it. The three steps raise the version from 1 to 3 so that each add is
// accepted as an update of the one object, whose address never changes.
TEST_F(InfoStore, UpidsFromTheRegistryKey)
{
    RecordingInfoDB db;
    ProductInfo* anonymous = record(db, "<Name>A</Name><RegKey>K</RegKey><SNPID>001</SNPID>");
    db.addProductInfo(anonymous, false);
    ASSERT_TRUE(anonymous);
    EXPECT_TRUE(anonymous->upidInvalid);
    EXPECT_FALSE(anonymous->UPID.isNull());
    EXPECT_TRUE(db.logged("Generating random UPID"));

    // A second anonymous record of that key takes the stored UPID and is then an update of it.
    ProductInfo* again = record(db, "<Name>A2</Name><RegKey>K</RegKey><SNPID>001</SNPID>", 2);
    db.addProductInfo(again, false);
    EXPECT_EQ(again, anonymous);
    EXPECT_EQ(anonymous->Name, "A2");

    // The real UPID moves the stored record under it before the versions are compared.
    ProductInfo* real = record(db, upidTag(upidA) + "<Name>A3</Name><RegKey>K</RegKey><SNPID>001</SNPID>", 3);
    // The stored record is filed under its random UPID, so it has to be moved to the real one
    // first. Otherwise the lookup by UPID would miss it and a second record with the same key
    // would appear.
    db.addProductInfo(real, false);
    EXPECT_TRUE(db.logged(std::string("Re-setting UPID to ") + upidA));
    EXPECT_EQ(real, anonymous);
    EXPECT_EQ(anonymous->UPID, UPID::fromString(upidA));
    EXPECT_FALSE(anonymous->upidInvalid);
    EXPECT_EQ(anonymous->Name, "A3");
    EXPECT_EQ(db.findProductInfo(UPID::fromString(upidA)), anonymous);
    EXPECT_EQ(db.size(), 1u);

    // A different real UPID under the same key is refused; so is a second record with no key.
    ProductInfo* other = record(db, upidTag(upidB) + "<Name>B</Name><RegKey>K</RegKey>");
    db.addProductInfo(other, false);
    EXPECT_EQ(other, nullptr);
    EXPECT_TRUE(db.logged("Two products with different upids but the same reg-key!"));
    EXPECT_EQ(db.pool().inUse(), 1u);
}

// An empty key is treated as a value like any other. The first record therefore owns it, and a
// second record with a different UPID is refused even though neither names a key.
TEST_F(InfoStore, EmptyRegistryKeysCountAsOneKey)
{
    RecordingInfoDB db;
    ProductInfo* first = record(db, upidTag(upidA) + "<Name>Driver A</Name><Type>driver</Type>");
    // The helper already writes a content type ahead of the body, so the type is set by hand and
    // does not depend on which of the two elements the reader takes.
    first->Type = 16;
    first->RegKey.hasResolvedValue = false;
    first->RegKey.resolvedValue.clear();
    db.addProductInfo(first, false);
    ProductInfo* second = record(db, upidTag(upidB) + "<Name>Driver B</Name>");
    second->RegKey.resolvedValue.clear();
    db.addProductInfo(second, false);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(db.logged("Two products with different upids but the same reg-key!"));
}

// All numbers of a record are checked before any is registered. In 004002 the first number is free
// and the second belongs to A; registering while checking would leave 004 behind with no record to
// own it.
TEST_F(InfoStore, ADuplicateNumberChangesNothing)
{
    RecordingInfoDB db;
    ProductInfo* a = record(db, upidTag(upidA) + "<Name>A</Name><RegKey>KA</RegKey><SNPID>001002</SNPID>");
    db.addProductInfo(a, false);
    ProductInfo* b = record(db, upidTag(upidB) + "<Name>B</Name><RegKey>KB</RegKey><SNPID>003</SNPID>");
    db.addProductInfo(b, false);

    ProductInfo* clash = record(db, "<UPID>cccccccc-bbbb-cccc-dddd-eeeeeeeeeeee</UPID><Name>C</Name><RegKey>KC</RegKey><SNPID>004002</SNPID>");
    db.addProductInfo(clash, false);
    EXPECT_EQ(clash, nullptr);
    EXPECT_TRUE(db.logged("Sanity check failed: duplicate PID 002"));
    EXPECT_EQ(db.knownPids(), (std::set<std::uint32_t>{1, 2, 3})); // 004 was never registered
    EXPECT_EQ(db.registryKeys().count("KC"), 0u);

    // An update of B that takes one of A's numbers leaves B exactly as it was.
    ProductInfo* update = record(db, upidTag(upidB) + "<Name>B2</Name><RegKey>KB2</RegKey><SNPID>001</SNPID>", 5);
    db.addProductInfo(update, false);
    EXPECT_EQ(update, nullptr);
    EXPECT_EQ(db.findProductInfo(UPID::fromString(upidB)), b);
    EXPECT_EQ(b->Name, "B");
    EXPECT_EQ(db.registryKeys().at("KB"), b);
    EXPECT_EQ(db.findProductInfoBySnpid(3), b);
    EXPECT_EQ(db.size(), 2u);
    // Both refused records went back to the pool, so only A and B are still in use.
    EXPECT_EQ(db.pool().inUse(), 2u);
}

// A null pointer is logged and otherwise ignored. A wrong checksum is only reported at this level:
// the record is stored all the same, as the size of 1 shows.
TEST_F(InfoStore, ChecksumsAndNullRecords)
{
    RecordingInfoDB db;
    ProductInfo* none = nullptr;
    db.addProductInfo(none, false);
    EXPECT_TRUE(db.logged("ProductInfoDB::addProductInfo: NULL ptr passed"));
    ProductInfo* bad = record(db, upidTag(upidA) + "<Name>A</Name>");
    bad->hash = "0000";
    db.addProductInfo(bad, false);
    EXPECT_TRUE(db.logged("Checksum verification failed"));
    EXPECT_EQ(db.size(), 1u);
}

TEST_F(InfoStore, LookupsInUpidOrder)
{
    RecordingInfoDB db;
    // Inserted in the other order: the lookups still answer the lowest UPID first.
    ProductInfo* b = record(db, upidTag(upidB) + "<Name>B</Name><RegKey>KB</RegKey><SNPID>00A</SNPID>");
    b->AuthAppID = 900;
    b->ProductFamily.Version = 3;
    db.addProductInfo(b, false);
    ProductInfo* a = record(db, upidTag(upidA) + "<Name>A</Name><RegKey>KA</RegKey>");
    a->AuthAppID = 900;
    a->ProductFamily.Version = 5;
    db.addProductInfo(a, false);
    // A has version 5 and B version 3, so A wins while no record of version 0 exists. An exact
    // version, as in the next line, picks its own record, and one that no record has gives null
    // instead of the nearest.
    EXPECT_EQ(db.findAuthApp(900, 0), a); // no version 0: the highest
    EXPECT_EQ(db.findAuthApp(900, 3), b);
    EXPECT_EQ(db.findAuthApp(900, 7), nullptr);
    EXPECT_EQ(db.findAuthApp(901, 0), nullptr);
    // This record keeps its default family version of 0. It also has the highest UPID, so its
    // being chosen afterwards cannot be due to the UPID order.
    ProductInfo* zero = record(db, "<UPID>ffffffff-bbbb-cccc-dddd-eeeeeeeeeeee</UPID><Name>Z</Name><RegKey>KZ</RegKey>");
    zero->AuthAppID = 900;
    db.addProductInfo(zero, false);
    EXPECT_EQ(db.findAuthApp(900, 0), zero); // version 0 is preferred
    EXPECT_EQ(db.findProductInfoBySnpid(10), b);
    EXPECT_EQ(db.findProductInfo(UPID()), nullptr);
    const auto byName = db.recordsByInternalName();
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName[0], a);

    // Clearing must return the records to the pool and forget the numbers as well; a number left
    // behind would make a later load refuse its owner as a duplicate.
    db.clear();
    EXPECT_EQ(db.size(), 0u);
    EXPECT_EQ(db.pool().inUse(), 0u);
    EXPECT_TRUE(db.knownPids().empty());
}

// The expected counts fit a block of 300 slots: after 290 allocations 10 are free, and the 291st
// leaves 9, which makes the pool add a second block before the first is used up.
TEST_F(InfoStore, ThePoolGrowsByBlocksAndReusesSlots)
{
    MemoryPool<ProductInfo> pool;
    EXPECT_EQ(pool.blocks(), 1u);
    std::vector<ProductInfo*> taken;
    for (int i = 0; i < 291; ++i)
        taken.push_back(pool.allocate());
    EXPECT_EQ(pool.blocks(), 2u); // fewer than 10 free after the 291st
    pool.release(taken.back());
    // A released slot is the next to be handed out, so the same address comes back and no block is
    // added.
    EXPECT_EQ(pool.allocate(), taken.back());
    ProductInfo outside;
    pool.release(&outside); // not from the pool: left alone
    // One release and one allocation cancel out, and the record from outside is not counted, so
    // the number is still 291.
    EXPECT_EQ(pool.inUse(), 291u);
}

} // namespace
