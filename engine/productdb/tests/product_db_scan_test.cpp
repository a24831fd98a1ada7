// The complete scan over records of a real product-info database, the real registry and a real
// pal.db in the test's system root: installation changes, bundles, factory libraries, the host
// rule, the purge, supersession and the lookups and edits around them.
#include <algorithm>
#include "productdb/products/ProductDB.h"

#include "support/InfoDbFixture.h"

#include <oslayer/HostPath.h>
#include <support/ContainerWriter.h>
#include <support/StoragePaths.h>
#include <testsupport/PeWriter.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace ZEL::PX3;
using productdb_test::RecordingInfoDB;
using productdb_test::Xml;
using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

// Stands in for the product store in these tests. It keeps the store's own logic and replaces just
// the log sink, so a test can check which decisions a scan reported as well as what it stored.
class RecordingProductDB : public ProductDB {
public:
    using ProductDB::ProductDB;
    void log(const std::string& text, unsigned level) const override { lines.push_back({text, level}); }
    // Counts whole-line matches. A message with extra text behind it does not count, which is why
    // the tests build the full line, id and versions included.
    std::size_t count(const std::string& text) const
    {
        std::size_t n = 0;
        for (const auto& line : lines)
            n += line.first == text;
        return n;
    }
    // Counts lines that begin with the prefix. A line shorter than the prefix compares unequal and
    // is skipped without a length check, and an empty prefix would count every line.
    std::size_t countStarting(const std::string& prefix) const
    {
        std::size_t n = 0;
        for (const auto& line : lines)
            n += line.first.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    // Mutable because log() is const. The lines pile up over all calls until someone clears them,
    // as rescan() does, so a test that calls the scan itself sees the messages of everything
    // before it too.
    mutable std::vector<std::pair<std::string, unsigned>> lines;
};

// Builds a readable UPID from a small number, which lands in the first group as hexadecimal: 10
// gives 0000000a-0000-4000-8000-000000000000 and 77 starts with 0000004d. The 36 characters and
// the terminator fit the buffer of 40.
std::string upidText(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-000000000000", n);
    return text;
}

// Gives each test a new product-info database, a pal.db state and a store over both. Tests
// describe a machine with add(), registry() and content(), run a scan, and then look at the store,
// the log lines and the record pool.
class ProductDBScan : public productdb_test::StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        infos = std::make_shared<RecordingInfoDB>();
        state = std::make_shared<EngineDB>("C:\\pal.db");
        db = std::make_unique<RecordingProductDB>(infos, state);
    }
    // The store goes before the base class takes its environment down. The fixture's own
    // references to the record database and the state last until the fixture object is destroyed.
    void TearDown() override
    {
        db.reset();
        StartedLibrary::TearDown();
    }

    // One record of the given UPID number and element body; stored in the product-info database.
    ProductInfo* add(int upid, const std::string& body)
    {
        Xml xml;
        // Records come from the database's own pool, which is what lets the tests compare
        // pool().inUse() with the number of stored records to find one that was not given back.
        ProductInfo* info = infos->pool().allocate();
        EXPECT_TRUE(info->readXml(xml.parse("<Product version='1'><UPID>" + upidText(upid) + "</UPID>" + body + "</Product>"))) << body;
        // The call may change the pointer it is given. When the database already holds this
        // product, info afterwards names the stored record, as the tests that take a record over
        // in place rely on. So the pointer is returned after the call, and the one from allocate()
        // must not be kept.
        infos->addProductInfo(info, false);
        EXPECT_NE(info, nullptr) << body;
        return info;
    }
    // Writes string values under one key. A further call for the same key adds to it, so a test
    // can set up a key in steps or change one value later. A failed ASSERT here leaves this
    // helper, not the test that called it.
    static void registry(const std::string& key, const std::vector<std::pair<std::string, std::string>>& values)
    {
        ZEL::GP::RegistryKey registry;
        ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(registry, key, 23));
        for (const auto& [name, value] : values)
            ASSERT_TRUE(registry.setString(name, value));
    }
    // An installed content product with its own key.
    ProductInfo* content(int upid, const std::string& name, const std::string& number, const std::string& version = "1.0.0.0",
        const std::string& more = std::string())
    {
        // The key is made of the name and the decimal UPID number, so Zeta with 10 gets KeyZeta10.
        // Some tests write this text out to change the key later or to name it in a newer record;
        // they have to change along with this line.
        const std::string key = "Key" + name + std::to_string(upid);
        registry(key, {{"SystemContentDir", "D:\\" + name}, {"ContentVersion", version}});
        // The number is passed as the text of the SNPID element, which is read as hexadecimal:
        // "014" stands for 0x14, not 14. The extra elements in more are added behind it.
        return add(upid, "<Name>" + name + "</Name><Type>content</Type><RegKey>" + key + "</RegKey><SNPID>" + number + "</SNPID>" + more);
    }
    // Scans from an empty store. The lines are emptied after clear(), so anything logged while
    // clearing is dropped as well and the counts that follow belong to this one scan.
    void rescan()
    {
        db->clear();
        db->lines.clear();
        db->scanInstalledProducts(nullptr);
    }
    // Gives null when no product is stored under the number, so a test has to assert the result
    // before it reads through it.
    Product* byUpid(int n) const { return db->findProduct(UPID::fromString(upidText(n))); }

    // Shared with the store. Tests change records and stored versions through these two pointers,
    // behind the store's back, and then check that its answers follow.
    std::shared_ptr<RecordingInfoDB> infos;
    std::shared_ptr<EngineDB> state;
    std::unique_ptr<RecordingProductDB> db;
};

TEST_F(ProductDBScan, NothingInstalledLeavesAnEmptyStore)
{
    add(1, "<Name>A</Name><Type>content</Type><RegKey>Absent</RegKey><SNPID>001</SNPID>");
    add(2, "<Name>B</Name><Type>app</Type><RegKey>AlsoAbsent</RegKey><BinName>b</BinName>");
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    // The callback owns the progress data it receives and has to delete it. The same holds for the
    // callback of any other test that passes one.
    db->scanInstalledProducts([&](const std::string&, tProgressData* data) {
        progress.emplace_back(data->done, data->total);
        delete data;
    });
    EXPECT_EQ(db->size(), 0u);
    EXPECT_EQ(db->countStarting("adding product to db"), 0u);
    // Progress is reported ahead of the work on a record: two records give 0 of 2 and 1 of 2, and
    // no closing 2 of 2 follows. Records that turn out not to be installed are reported as well.
    EXPECT_EQ(progress, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 2}, {1, 2}}));
    EXPECT_EQ(db->count("ProductDB::scanInstalledProducts"), 1u);
}

TEST_F(ProductDBScan, InstallationChangeAgainstTheStoredVersion)
{
    content(1, "Lib", "001", "2.0.0.0");
    const UPID upid = UPID::fromString(upidText(1));
    const struct {
        const char* stored; // null: no row
        std::int32_t change;
        std::string line;
    } cases[] = {
        {nullptr, 2, "Product is a new installation (id=" + upidText(1) + " v2.0.0.0): Lib"},
        {"2.0.0.0", 1, "Product was already installed (id=" + upidText(1) + " v.2.0.0.0): Lib"},
        {"1.5.0.0", 3, "Product was updated (id=" + upidText(1) + " v.1.5.0.0 -> v.2.0.0.0): Lib"},
        {"3.0.0.0", 1, "Product was already installed (id=" + upidText(1) + " v.2.0.0.0): Lib"},
    };
    // The case without a row has to stay first. The loop sets rows and never takes one away, so
    // after the second case the UPID has a stored version for good.
    for (const auto& c : cases) {
        if (c.stored) {
            ASSERT_EQ(state->setInstalledVersion(upid, VersionNumber::fromString(c.stored)), 0);
        }
        rescan();
        ASSERT_NE(byUpid(1), nullptr);
        EXPECT_EQ(byUpid(1)->installationChange, c.change) << (c.stored ? c.stored : "no row");
        EXPECT_EQ(db->count(c.line), 1u) << c.line;
        // Every pass starts from an empty store, so the product is added anew each time, whatever
        // its installation change is.
        EXPECT_EQ(db->count("adding product to db (id=" + upidText(1) + "): Lib"), 1u);
    }
}

TEST_F(ProductDBScan, IntegratedEnginesNeedAHost)
{
    // The engine-mode application comes first by name: the host rule runs after every record.
    registry("KeyEngine", {{"Other", "x"}});
    add(1, "<Name>AEngine</Name><Type>app</Type><HostMode>engine</HostMode><RegKey>KeyEngine</RegKey><BinName>e</BinName>");
    // With no host application around, the engine is dropped although its registry key exists.
    rescan();
    EXPECT_EQ(byUpid(1), nullptr);

    registry("KeyHost", {{"InstallDir", "C:\\Host"}});
    add(2, "<Name>Host</Name><Type>app</Type><HostMode>host</HostMode><RegKey>KeyHost</RegKey><BinName>h</BinName>");
    rescan();
    ASSERT_NE(byUpid(1), nullptr);
    // Nothing about the engine's own key has changed since the first scan. The host alone makes
    // the difference, and the engine is kept in a state of its own instead of Installed.
    EXPECT_EQ(byUpid(1)->installState, Product::IntegratedEngine);
    // Just the application in host mode is listed; the integrated engine does not count as a host.
    EXPECT_EQ(db->hosts().size(), 1u);
}

TEST_F(ProductDBScan, BundlesFromTheirMembers)
{
    // The one member that is installed by its own key. It alone is enough to keep Suite.
    content(1, "Member", "001");
    registry("KeyPart", {{"Other", "x"}}); // an engine-mode part, installed only through its bundle
    add(2, "<Name>Part</Name><Type>app</Type><HostMode>engine</HostMode><RegKey>KeyPart</RegKey><BinName>p</BinName><SNPID>002</SNPID>");
    // The five ways a bundle can be judged: one real member beside a part and an unknown number,
    // an unknown number alone, a legacy name without members, a similar name that does not
    // qualify, and a bundle that lists itself.
    const struct {
        int upid;
        const char* name;
        const char* members;
        bool kept;
    } bundles[] = {
        {10, "Suite", "<Member>001</Member><Member>002</Member><Member>099</Member>", true},
        {11, "Empty", "<Member>099</Member>", false},
        {12, "ZEL Omnibund 2", "", true},
        {13, "Omnibund 3 Extra", "", false},
        {14, "Self", "<Member>014</Member>", false},
    };
    for (const auto& b : bundles) {
        const std::string key = "KeyBundle" + std::to_string(b.upid);
        registry(key, {{"Other", "x"}});
        // The product number is the decimal UPID number with a zero in front, so Self has number
        // 014. That is the very number in its member list, which shows that a bundle is no member
        // that could keep itself.
        add(b.upid, std::string("<Name>") + b.name + "</Name><Type>bundle</Type><RegKey>" + key + "</RegKey><SNPID>0" + std::to_string(b.upid) + "</SNPID><Members>" + b.members + "</Members>");
    }
    rescan();
    for (const auto& b : bundles) {
        Product* bundle = byUpid(b.upid);
        EXPECT_EQ(bundle != nullptr, b.kept) << b.name;
        if (bundle) {
            EXPECT_EQ(bundle->installState, Product::Installed) << b.name;
        }
    }
    EXPECT_TRUE(byUpid(12)->legacyBundle);
    // Of the three listed numbers just 001 ends up as a member. 099 has no record, and the part
    // behind 002 is gone by the end of the scan, so a pointer to it in this set would dangle.
    EXPECT_EQ(byUpid(10)->members, (std::set<Product*>{byUpid(1)}));
    // Being listed in a bundle does not change the state of a product that is installed by itself.
    EXPECT_EQ(byUpid(1)->installState, Product::Installed);
    // The part went to state 4 and was purged; nothing names it any more.
    EXPECT_EQ(byUpid(2), nullptr);
    EXPECT_EQ(db->count("No bundle members detected for Empty"), 1u);
    // The bundle index has to agree with the store in both directions. The loop checks that each
    // stored product is indexed exactly if its record is a bundle; the size check after it shows
    // that no purged bundle was left behind. The two remaining are Suite and ZEL Omnibund 2.
    for (Product* product : db->productsByUpid())
        EXPECT_EQ(db->bundles().count(product) + 0u, product->record->isBundle() ? 1u : 0u);
    EXPECT_EQ(db->bundles().size(), 2u);
}

// A host application with content and a factory-library declaration for its content version.
std::string hostWithLibrary(const std::string& key, const std::string& library)
{
    // The host's own number is 0x50, which a library made from it takes over. The library text is
    // placed inside the host's record, so the declaration has no record of its own in the
    // database.
    return "<Name>Studio</Name><InternalName>Studio App</InternalName><Type>app</Type><HostMode>host</HostMode>"
           "<AuthAppID>4000</AuthAppID><FileExtension>stu</FileExtension><BinName>studio</BinName><RegKey>"
        + key + "</RegKey><SNPID>050</SNPID>" + library;
}

TEST_F(ProductDBScan, FactoryLibraryProducts)
{
    const std::string libraryUpid = upidText(77);
    registry("KeyStudio", {{"InstallDir", "C:\\Studio"}, {"ContentDir", "D:\\Studio"}, {"ContentVersion", "2.1"}, {"LibDir", "Sounds"}});
    add(1, hostWithLibrary("KeyStudio", "<FactoryLibrary minVersion='2.0'><UPID>" + libraryUpid + "</UPID><Name>Studio Factory</Name><Directory>Factory:Sounds</Directory></FactoryLibrary>"));
    rescan();
    ASSERT_EQ(db->size(), 2u);
    Product* library = byUpid(77);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->installState, Product::FactoryLibrary);
    EXPECT_EQ(library->record->Type, 4u);
    EXPECT_TRUE(library->record->isFactoryLibraryDummy);
    EXPECT_EQ(library->record->parentUpid, byUpid(1)->record->UPID);
    // The folder is the host's ContentDir followed by the declared directory, with the colon
    // turned into a separator: D:\Studio and Factory:Sounds give D:\Studio\Factory\Sounds\.
    EXPECT_EQ(library->contentDir, "D:\\Studio\\Factory\\Sounds\\");
    // The library has no version of its own. It takes the content version of its host, here 2.1.
    EXPECT_EQ(library->getInstalledVersion(1).toString(4), "2.1.0.0");
    EXPECT_EQ(db->count("[FactoryLibrary] Creating FL dummy product \"Studio Factory\" for \"Studio\""), 1u);
    EXPECT_EQ(db->count("[FactoryLibrary] Content directory for \"Studio Factory\": \"D:\\Studio\\Factory\\Sounds\\\" - Version: 2.1.0.0"), 1u);
    EXPECT_EQ(db->count("[FactoryLibrary] Product type for \"Studio Factory\": 4 - Parent product (\"Studio\"): 1"), 1u);
    // The library lists the parent's number, yet number lookups find the parent only.
    EXPECT_EQ(library->record->SNPIDs, (std::set<std::uint32_t>{0x50}));
    // Both products list 0x50. If the library were entered in the number index as well, this
    // lookup could give the child instead of the host.
    EXPECT_EQ(db->findProductByNumber(0x50), byUpid(1));
    EXPECT_EQ(db->getNumInstalledProducts(true), 2u);

    // A second scan gives the first library's record back to the pool.
    const std::size_t inUse = infos->pool().inUse();
    // The pool level was taken while one library existed. It is unchanged after the rescan only if
    // the old library's record was released before or while the new one was made.
    rescan();
    EXPECT_EQ(infos->pool().inUse(), inUse);
    db->clear();
    // With the store empty, the records in use are exactly those of the product-info database; a
    // library record still held would make the first number larger.
    EXPECT_EQ(infos->pool().inUse(), infos->size());
}

// In registry mode the Directory element names a value in the host's key instead of a folder. A
// value that is absent and one that is empty both mean that there is no library, and the host
// stays the only product.
TEST_F(ProductDBScan, FactoryLibraryInRegistryMode)
{
    const struct {
        const char* value; // null: absent
        std::size_t products;
        const char* folder;
    } cases[] = {
        {nullptr, 1, ""},
        {"", 1, ""},
        {"\\Reg\\Lib", 2, "D:\\Studio\\Reg\\Lib\\"},
    };
    int row = 0;
    for (const auto& c : cases) {
        infos->clear();
        // Each case gets a key of its own, because emptying the record database leaves the
        // registry as it is and a LibFolder value would carry over to the next case.
        const std::string key = "KeyReg" + std::to_string(row++);
        registry(key, {{"ContentDir", "D:\\Studio"}, {"InstallDir", "C:\\Studio"}, {"ContentVersion", "1.0"}});
        // The missing value is left out of the key rather than written as empty text, so the first
        // two cases really differ.
        if (c.value)
            registry(key, {{"LibFolder", c.value}});
        add(1, hostWithLibrary(key, "<FactoryLibrary><UPID>" + upidText(78) + "</UPID><Name>Reg Lib</Name><Directory mode='registry'>LibFolder</Directory></FactoryLibrary>"));
        rescan();
        // The row number was already raised when the key was named, so a failure message counts
        // the cases from 1.
        ASSERT_EQ(db->size(), c.products) << row;
        // A library that is made leaves three lines; one that is given up leaves a single line.
        EXPECT_EQ(db->countStarting("[FactoryLibrary]"), c.products == 1 ? 1u : 3u) << row;
        if (c.products == 2) {
            // The leading backslash of the registry value is not doubled when it is joined to the
            // content folder, and a closing one is added.
            EXPECT_EQ(byUpid(78)->contentDir, c.folder);
        }
    }
}

TEST_F(ProductDBScan, ALibraryCarryingAStoredUpidIsDropped)
{
    // The declaration names the UPID of a real content product that is installed too; its name
    // sorts first, so it is stored before the host makes its library.
    content(2, "A Real Library", "003");
    registry("KeyStudio", {{"InstallDir", "C:\\Studio"}, {"ContentDir", "D:\\Studio"}, {"ContentVersion", "1.0"}});
    add(1, hostWithLibrary("KeyStudio", "<FactoryLibrary><UPID>" + upidText(2) + "</UPID><Name>Clash</Name><Directory>x</Directory></FactoryLibrary>"));
    rescan();
    // The real library and the host remain. The product that was stored first keeps the UPID, and
    // the declared library is given up with a log line.
    EXPECT_EQ(db->size(), 2u);
    EXPECT_EQ(byUpid(2)->record->Name, "A Real Library");
    EXPECT_EQ(db->count("Product with UPID " + upidText(2) + " already in db: Clash"), 1u);
    EXPECT_EQ(infos->pool().inUse(), infos->size()); // the library's record went back
    // Making a product for a stored UPID gives none.
    EXPECT_EQ(db->createProductWithState(byUpid(2)->record, Product::Installed), nullptr);
    EXPECT_EQ(db->size(), 2u);
}

// New names two UPIDs it supersedes: Old, which is installed, and 9, which has no record and is
// passed over. Old stays in the store and is merely flagged, so the counts depend on whether
// superseded products are asked for.
TEST_F(ProductDBScan, SupersessionHidesInstalledProducts)
{
    content(1, "Old", "001", "1.0");
    content(2, "New", "002", "2.0", "<Supersession><UPID>" + upidText(1) + "</UPID><UPID>" + upidText(9) + "</UPID></Supersession>");
    rescan();
    ASSERT_NE(byUpid(1), nullptr);
    EXPECT_TRUE(byUpid(1)->superseded);
    EXPECT_FALSE(byUpid(2)->superseded);
    EXPECT_EQ(db->getNumInstalledProducts(false), 1u);
    EXPECT_EQ(db->getNumInstalledProducts(true), 2u);
    std::vector<Product*> installed;
    // This query has no switch for superseded products: Old is in the list although it is hidden
    // from getNumInstalledProducts(false).
    EXPECT_EQ(db->getInstalledProducts(installed), 0);
    EXPECT_EQ(installed.size(), 2u);

    // Erasing the superseding product leaves nothing that names it.
    Product* old = byUpid(1);
    EXPECT_EQ(db->removeProduct({2}), 0);
    EXPECT_EQ(db->findProductByNumber(2), nullptr);
    // The removed product is destroyed, so a pointer to it left in another product's set would
    // dangle.
    for (Product* product : db->productsByUpid())
        EXPECT_TRUE(product->supersededProducts.empty());
    // Compares with the pointer taken before the removal: Old has to be the same product as
    // before, not one made anew.
    EXPECT_EQ(db->findProduct(old->record->UPID), old);
}

// Two products share the display name Same, and at most one of them switches to its internal name.
// An internal name equal to the shared name cannot tell them apart, so the other product is
// renamed. If both could switch, the one with the lower Value does: 5 against 3 renames the
// second. With equal values the newcomer gives way.
TEST_F(ProductDBScan, NamingConflicts)
{
    const struct {
        const char* firstInternal;
        int firstValue;
        const char* secondInternal;
        int secondValue;
        bool firstRenamed;
        bool secondRenamed;
        const char* line;
    } cases[] = {
        {"Same", 0, "Same Two", 0, false, true, "Setting display name for new product: Same Two"}, // 0 vs 2
        {"Same One", 0, "Same", 0, true, false, "Setting display name for existing product: Same One"}, // 2 vs 0
        {"Same One", 5, "Same Two", 3, false, true, "Setting display name for new product: Same Two"}, // lower value renamed
        {"Same One", 3, "Same Two", 5, true, false, "Setting display name for existing product: Same One"}, // lower value renamed
        {"Same One", 3, "Same Two", 3, false, true, "Setting display name for new product: Same Two"}, // equal: the new one
        {"Same", 0, "Same", 0, false, false, "No internal names given for conflicting products"},
    };
    for (const auto& c : cases) {
        infos->clear();
        content(1, "Same", "001", "1.0", "<Value>" + std::to_string(c.firstValue) + "</Value>");
        ProductInfo* first = infos->findProductInfo(UPID::fromString(upidText(1)));
        // The internal name is written into the stored record itself. This has to happen before
        // scanProduct() makes the product, because the conflict is settled while the second
        // product is inserted.
        first->InternalName = c.firstInternal;
        content(2, "Same", "002", "1.0", "<Value>" + std::to_string(c.secondValue) + "</Value>");
        ProductInfo* second = infos->findProductInfo(UPID::fromString(upidText(2)));
        second->InternalName = c.secondInternal;
        db->clear();
        db->lines.clear();
        // Insert in a fixed order: the first record's product is the stored one.
        ASSERT_TRUE(db->scanProduct(*first));
        ASSERT_TRUE(db->scanProduct(*second));
        EXPECT_EQ(byUpid(1)->useInternalName, c.firstRenamed) << c.line;
        EXPECT_EQ(byUpid(2)->useInternalName, c.secondRenamed) << c.line;
        EXPECT_EQ(db->count(c.line), 1u) << c.line;
        // The display-name index follows the change.
        std::vector<std::string> names;
        for (Product* product : db->productsByName())
            names.push_back(product->getDisplayName());
        // Renaming a product that is already stored moves it in this index. When the first one
        // turns from Same into Same One it belongs behind the second; left in its old place, it
        // would break the order.
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << c.line;
    }
}

TEST_F(ProductDBScan, LookupsAndEdits)
{
    content(1, "Lib", "001");
    ProductInfo* bundle = add(2, "<Name>Box</Name><Type>bundle</Type><RegKey>NoKey</RegKey><SNPID>005</SNPID><Members><Member>001</Member></Members>");
    add(3, "<Name>Later</Name><Type>content</Type><RegKey>NoKey2</RegKey><SNPID>006</SNPID>");
    // Just Lib has a registry key. Box and Later are known as records but not stored, which the
    // calls below need.
    db->scanInstalledProducts(nullptr);
    ASSERT_EQ(db->size(), 1u);

    // Zero and a number that no product has are refused with the same code, 12, and the store is
    // left alone.
    EXPECT_EQ(db->removeProduct({0}), 12);
    EXPECT_EQ(db->removeProduct({42}), 12);
    EXPECT_EQ(db->getOrCreateProduct({42}), nullptr);
    EXPECT_EQ(db->count("Product not known!"), 1u);

    Product* later = db->getOrCreateProduct({6});
    ASSERT_NE(later, nullptr);
    // Asking for a product by number makes it from its record even if it is not installed. It
    // enters the store in state NotInstalled and still gets an installation change, 2, as no
    // version is remembered for it.
    EXPECT_EQ(later->installState, Product::NotInstalled);
    EXPECT_EQ(later->installationChange, 2);
    EXPECT_EQ(db->getOrCreateProduct({6}), later);

    // The bundle is made because one of its members is stored.
    Product* box = db->createProduct({5});
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->record, bundle);
    // Box has no registry key, so its state comes from its stored member 001 and is BundleMember
    // rather than Installed.
    EXPECT_EQ(box->installState, Product::BundleMember);
    EXPECT_EQ(db->createProduct({77}), nullptr);
    EXPECT_EQ(db->count("Product to create is not known!"), 1u);

    // Three outcomes of the same call: 0 for a product that is stored already, 20 for a UPID
    // without a record, and, after Box has been removed, 0 again because the product is made from
    // its record.
    EXPECT_EQ(db->ensureProduct(UPID::fromString(upidText(1))), 0);
    EXPECT_EQ(db->ensureProduct(UPID::fromString(upidText(99))), 20);
    EXPECT_EQ(db->removeProduct({5}), 0);
    EXPECT_EQ(db->findProductByNumber(5), nullptr);
    EXPECT_EQ(db->ensureProduct(UPID::fromString(upidText(2))), 0);
    EXPECT_NE(byUpid(2), nullptr);

    // Null is accepted by both calls and changes nothing: Lib, Later and the remade Box are still
    // the three products.
    db->insertProduct(nullptr);
    db->detectInstallationChange(nullptr);
    EXPECT_EQ(db->size(), 3u);
}

TEST_F(ProductDBScan, SingleProductScanLoadsMissingRecords)
{
    registry("KeyLate", {{"SystemContentDir", "D:\\Late"}});
    // The record is put on disk as a file and not added to the database, so the scan by number has
    // to load it first.
    productdb_test::writeFile(productdb_test::fileIn(productdb_test::enginePath(3), "late.xml"),
        productdb_test::hints("<Product><UPID>" + upidText(5) + "</UPID><Name>Late</Name><Type>content</Type><RegKey>KeyLate</RegKey><SNPID>007</SNPID></Product>"));
    db->scanSingleProduct(std::uint32_t{7});
    ASSERT_NE(byUpid(5), nullptr);
    EXPECT_EQ(byUpid(5)->installState, Product::Installed);
    // No file and no record exist for this UPID. The scan ends quietly and the store keeps its one
    // product.
    db->scanSingleProduct(UPID::fromString(upidText(6)));
    EXPECT_EQ(db->size(), 1u);
}

TEST_F(ProductDBScan, HostApplicationsAndRelevantContent)
{
    // Host applications of family 7 (plug-ins, whose binaries carry the target versions): by the
    // first of the targets 4, 2, 16 that has a version.
    const struct {
        int upid;
        const char* folder; // registry value name, or null
        const char* binary; // the binary's path
        std::uint16_t major; // 0: no binary
    } hosts[] = {
        {1, "InstallVST64Dir", "C:\\H1\\h1.dll", 2},
        {2, "InstallVSTDir", "C:\\H2\\h2.dll", 3},
        {3, "InstallVST64Dir", "C:\\H3\\h3.dll", 0},
    };
    for (const auto& h : hosts) {
        const std::string n = std::to_string(h.upid);
        // All three hosts have an install folder, so the third one is stored too. What it lacks is
        // the binary, and with it a version.
        registry("KeyHost" + n, {{"InstallDir", "C:\\H" + n}, {h.folder, "C:\\H" + n}});
        if (h.major != 0) {
            ASSERT_TRUE(zel::test::writePeFile(zel::os::toHostPath(h.binary).value_or(""), {h.major, 0, 0, 0}));
        }
        add(h.upid, "<Name>Host " + n + "</Name><Type>plugin</Type><AuthAppID>7</AuthAppID>"
                                        "<FileExtension>h</FileExtension><BinName>h"
                + n + "</BinName><RegKey>KeyHost" + n + "</RegKey>");
    }
    // Zeta names two families. Family 5 has no host on this machine, so its entry adds nothing to
    // the results below; for family 7 a host has to be at 2.5 or later.
    content(10, "Zeta", "00a", "1.0", "<Relevance><Application minVersion='2.5'>7</Application><Application>5</Application></Relevance>");
    content(11, "Alpha", "00b", "1.0", "<Relevance><Application>7</Application></Relevance>");
    content(12, "Other", "00c", "1.0", "<Relevance><Application>5</Application></Relevance>");
    rescan();
    const UPID h1 = UPID::fromString(upidText(1)), h2 = UPID::fromString(upidText(2));

    std::vector<UPID> upids;
    db->getInstalledAuthApps(7, VersionNumber(), upids);
    // The third host is missing even though no minimum is asked for: an application without a
    // version is not listed.
    EXPECT_EQ(upids, (std::vector<UPID>{h1, h2}));
    db->getInstalledAuthApps(7, VersionNumber::fromString("2.5"), upids);
    // The vector still held two hosts from the call before. The query replaces its content instead
    // of adding to it, and 2.0 falls short of the minimum of 2.5.
    EXPECT_EQ(upids, (std::vector<UPID>{h2}));
    // With both hosts eligible the answer is the one at 3.0, not the one at 2.0 that comes first
    // in the list.
    EXPECT_EQ(db->getInstalledAuthApp(7, VersionNumber()), byUpid(2));
    EXPECT_EQ(db->getInstalledAuthApp(7, VersionNumber::fromString("4.0")), nullptr);
    EXPECT_EQ(db->getInstalledAuthApp(0, VersionNumber()), nullptr);

    // Display-name order; the application itself is no content.
    db->getRelevantProducts(7, VersionNumber::fromString("3.0"), upids, false);
    // Alpha comes before Zeta although its UPID is the higher one, so the order is by display
    // name. Other is relevant to family 5 only and does not appear.
    EXPECT_EQ(upids, (std::vector<UPID>{UPID::fromString(upidText(11)), UPID::fromString(upidText(10))}));
    db->getRelevantProducts(7, VersionNumber::fromString("2.0"), upids, false);
    // A host at 2.0 is below the 2.5 that Zeta asks for, so just Alpha is left.
    EXPECT_EQ(upids, (std::vector<UPID>{UPID::fromString(upidText(11))}));

    // Zeta serves family 7 from 2.5 on: only the second host.
    EXPECT_EQ(db->getInstalledAuthAppsForProduct(UPID::fromString(upidText(10)), upids), 0);
    EXPECT_EQ(upids, (std::vector<UPID>{h2}));
    EXPECT_EQ(db->getInstalledAuthAppsForProduct(UPID::fromString(upidText(11)), upids), 0);
    EXPECT_EQ(upids, (std::vector<UPID>{h1, h2}));
    // The question makes sense for content products alone. An application and an unknown UPID both
    // give 12.
    EXPECT_EQ(db->getInstalledAuthAppsForProduct(h1, upids), 12); // an application
    EXPECT_EQ(db->getInstalledAuthAppsForProduct(UPID::fromString(upidText(99)), upids), 12);
}

TEST_F(ProductDBScan, QueriesSeeEachChangeOfTheStoreAndOfItsProducts)
{
    // Zeta is relevant to family 7 only while its own version is below 2.0.
    ProductInfo* zeta = content(10, "Zeta", "00a", "1.0", "<Relevance maxVersion='1.9'><Application>7</Application></Relevance>");
    content(11, "Alpha", "00b", "1.0", "<InternalName>Yak</InternalName><Relevance><Application>7</Application></Relevance>");
    // Beta and the second Alpha have no registry key, so the scan leaves them out. They wait here
    // as records until the test puts their products into the store by hand.
    ProductInfo* beta = add(12, "<Name>Beta</Name><Type>content</Type><RegKey>NoKeyBeta</RegKey><SNPID>00c</SNPID>"
                                "<Relevance><Application>7</Application></Relevance>");
    ProductInfo* alpha = add(13, "<Name>Alpha</Name><Type>content</Type><RegKey>NoKeyAlpha</RegKey><SNPID>00d</SNPID>"
                                 "<Relevance><Application>7</Application></Relevance>");
    rescan();
    const UPID z = UPID::fromString(upidText(10)), a = UPID::fromString(upidText(11)), b = UPID::fromString(upidText(12)),
               a2 = UPID::fromString(upidText(13));
    const VersionNumber host = VersionNumber::fromString("3.0");
    // Asks the same question each time, for family 7 and a host at 3.0, so a different answer can
    // only come from a change in the store, a product or a record.
    auto relevant = [&](bool includeSuperseded) {
        std::vector<UPID> upids;
        db->getRelevantProducts(7, host, upids, includeSuperseded);
        return upids;
    };
    auto namesInOrder = [&] {
        std::vector<std::string> names;
        for (const Product* product : db->productsByName())
            names.push_back(product->getDisplayName());
        return names;
    };
    ASSERT_EQ(relevant(false), (std::vector<UPID>{a, z}));
    EXPECT_EQ(db->getNumInstalledProducts(false), 2u);

    // The product's state, as the next query finds it.
    byUpid(11)->superseded = true;
    // The flag was set directly on the product, without a call to the store. An answer remembered
    // from the query before would still contain Alpha.
    EXPECT_EQ(relevant(false), (std::vector<UPID>{z}));
    EXPECT_EQ(relevant(true), (std::vector<UPID>{a, z}));
    EXPECT_EQ(db->getNumInstalledProducts(false), 1u);
    EXPECT_EQ(db->getNumInstalledProducts(true), 2u);
    byUpid(11)->superseded = false;
    // A product that is not installed drops out of the relevant list and out of both counts, while
    // it stays in the store.
    byUpid(10)->installState = Product::NotInstalled;
    EXPECT_EQ(relevant(false), (std::vector<UPID>{a}));
    EXPECT_EQ(db->getNumInstalledProducts(true), 1u);
    byUpid(10)->installState = Product::Installed;

    // Its own version selects another relevance entry.
    byUpid(10)->setInstalledVersion(1, VersionNumber::fromString("2.0"));
    EXPECT_EQ(relevant(false), (std::vector<UPID>{a}));
    byUpid(10)->setInstalledVersion(1, VersionNumber::fromString("1.5"));
    EXPECT_EQ(relevant(false), (std::vector<UPID>{a, z}));
    // A rescan that finds a higher content version in its key; then back.
    registry("KeyZeta10", {{"ContentVersion", "2.0"}});
    // The product is stored already, so this scan has to read its version from the key again and
    // take over 2.0 in place.
    db->scanSingleProduct(z);
    ASSERT_EQ(byUpid(10)->getInstalledVersion(1), VersionNumber::fromString("2.0"));
    EXPECT_EQ(relevant(false), (std::vector<UPID>{a}));
    byUpid(10)->setInstalledVersion(1, VersionNumber::fromString("1.5"));
    EXPECT_EQ(relevant(false), (std::vector<UPID>{a, z}));

    // Its record, changed in place.
    zeta->Relevance.clear();
    // The table was emptied inside the record, which neither the store nor the product is told
    // about through a call of theirs.
    EXPECT_EQ(relevant(false), (std::vector<UPID>{a}));
    // A newer record of Zeta taken over in place, relevant again for its own version 1.5; then
    // one copied in from another table.
    {
        Xml xml;
        ProductInfo* newer = infos->pool().allocate();
        ASSERT_TRUE(newer->readXml(xml.parse("<Product version='2'><UPID>" + upidText(10) + "</UPID><Name>Zeta</Name><Type>content</Type><RegKey>KeyZeta10</RegKey>"
                                                                                            "<SNPID>00a</SNPID><Relevance><Application>7</Application></Relevance></Product>")));
        infos->addProductInfo(newer, false);
        // Version 2 is newer than the stored version 1, so its content moves into the record that
        // is already there and the pointer is turned to it. The address has to stay the same,
        // because the product in the store refers to that record.
        ASSERT_EQ(newer, zeta);
    }
    EXPECT_EQ(relevant(false), (std::vector<UPID>{a, z}));
    // Replacing the whole table by assignment has to be noticed just as clearing it is. Both an
    // empty table and a filled one are assigned, and the answer has to follow each time.
    zeta->Relevance = RelevanceTable();
    EXPECT_EQ(relevant(false), (std::vector<UPID>{a}));
    RelevanceTable other;
    other.add(VersionRange(), RelevantApplication{7, VersionRange(), false});
    zeta->Relevance = other;
    EXPECT_EQ(relevant(false), (std::vector<UPID>{a, z}));
    zeta->Relevance.clear();
    EXPECT_EQ(relevant(false), (std::vector<UPID>{a}));

    // A product entering the store, one renamed by the naming rule (Alpha takes its internal
    // name Yak when a second Alpha arrives), one leaving, and the emptied store.
    ASSERT_NE(db->createProductWithState(beta, Product::Installed), nullptr);
    EXPECT_EQ(relevant(false), (std::vector<UPID>{a, b}));
    ASSERT_NE(db->createProductWithState(alpha, Product::Installed), nullptr);
    // The newcomer has no internal name, so the older Alpha gives way and becomes Yak. That also
    // moves it behind Beta in the result, which follows the display names.
    EXPECT_EQ(relevant(false), (std::vector<UPID>{a2, b, a}));
    EXPECT_EQ(namesInOrder(), (std::vector<std::string>{"Alpha", "Beta", "Yak", "Zeta"}));
    // Zeta is among the four: it is still installed, though its emptied table makes it relevant to
    // nobody.
    EXPECT_EQ(db->getNumInstalledProducts(false), 4u);
    EXPECT_EQ(db->removeProduct(productIdOf(*beta)), 0);
    EXPECT_EQ(relevant(false), (std::vector<UPID>{a2, a}));
    EXPECT_EQ(namesInOrder(), (std::vector<std::string>{"Alpha", "Yak", "Zeta"}));
    EXPECT_EQ(db->getNumInstalledProducts(false), 3u);

    // Family 11 stands for its one product, of any type, while that is installed (state 3).
    ProductInfo* manager = infos->pool().allocate();
    {
        const std::string upid = family11ProductUpid().toString();
        const std::string text = "<Product version='1'><UPID>" + upid + "</UPID><Name>Manager</Name><Type>app</Type><RegKey>NoKeyManager</RegKey></Product>";
        Xml xml;
        // The record has neither a host id nor a relevance table. Family 11 is answered by the
        // product's UPID alone.
        ASSERT_TRUE(manager->readXml(xml.parse(text)));
        infos->addProductInfo(manager, false);
    }
    Product* managed = db->createProductWithState(manager, Product::Installed);
    ASSERT_NE(managed, nullptr);
    auto relevantTo11 = [&](bool includeSuperseded) {
        std::vector<UPID> upids;
        db->getRelevantProducts(11, VersionNumber(), upids, includeSuperseded);
        return upids;
    };
    const std::vector<UPID> onlyManager{family11ProductUpid()};
    EXPECT_EQ(relevantTo11(false), onlyManager);
    // The added product does not show up among the products relevant to family 7.
    EXPECT_EQ(relevant(false), (std::vector<UPID>{a2, a}));
    managed->superseded = true;
    EXPECT_TRUE(relevantTo11(false).empty());
    EXPECT_EQ(relevantTo11(true), onlyManager);
    managed->superseded = false;
    managed->installState = Product::FactoryLibrary;
    // As a factory library the product no longer stands for family 11, even when superseded ones
    // are included, yet the count after it is still 4, since that state counts as installed there.
    EXPECT_TRUE(relevantTo11(true).empty());
    EXPECT_EQ(db->getNumInstalledProducts(false), 4u);
    managed->installState = Product::Installed;
    EXPECT_EQ(relevantTo11(true), onlyManager);
    db->clear();
    // After clear() the queries must not reach for any product they found before, as those are
    // gone.
    EXPECT_TRUE(relevant(true).empty());
    EXPECT_TRUE(namesInOrder().empty());
    EXPECT_EQ(db->getNumInstalledProducts(true), 0u);
}

TEST_F(ProductDBScan, ARecordTakenOverInPlaceMovesItsProductInTheLookups)
{
    ProductInfo* aster = content(20, "Aster", "014");
    ProductInfo* moss = content(21, "Moss", "015", "1.0", "<InternalName>Fern</InternalName>");
    content(22, "Zinnia", "016");
    ProductInfo* otherMoss = add(23, "<Name>Moss</Name><Type>content</Type><RegKey>NoKeyMoss</RegKey><SNPID>017</SNPID>");
    rescan();
    // The second Moss makes the first one go by its internal name.
    ASSERT_NE(db->createProductWithState(otherMoss, Product::Installed), nullptr);
    auto namesInOrder = [&] {
        std::vector<std::string> names;
        for (const Product* product : db->productsByName())
            names.push_back(product->getDisplayName());
        return names;
    };
    ASSERT_EQ(namesInOrder(), (std::vector<std::string>{"Aster", "Fern", "Moss", "Zinnia"}));
    // Reads a version 2 record for a stored UPID and hands it to the database, which copies it
    // into the old record. The last check makes sure that the product's record was really changed
    // and no second one was added.
    auto takeOver = [&](int upid, const std::string& body) {
        Xml xml;
        ProductInfo* newer = infos->pool().allocate();
        ASSERT_TRUE(newer->readXml(xml.parse("<Product version='2'><UPID>" + upidText(upid) + "</UPID>" + body + "</Product>")));
        infos->addProductInfo(newer, false);
        ASSERT_EQ(newer, byUpid(upid)->record);
    };

    // Another name and another product number.
    const std::uint32_t asterNumber = productIdOf(*aster).snpid;
    // The old number had to be saved before this call, since aster points to the record that is
    // rewritten and gives the new number from here on.
    takeOver(20, "<Name>Yarrow</Name><Type>content</Type><RegKey>KeyAster20</RegKey><SNPID>019</SNPID>");
    ASSERT_EQ(aster->Name, "Yarrow");
    // The product moves from the front of the name index to the place before Zinnia. With the old
    // position kept, the list would no longer be sorted.
    EXPECT_EQ(namesInOrder(), (std::vector<std::string>{"Fern", "Moss", "Yarrow", "Zinnia"}));
    // Both halves matter: the old number must lead nowhere and the new one must lead to the same
    // product.
    EXPECT_EQ(db->findProductByNumber(asterNumber), nullptr);
    EXPECT_EQ(db->findProductByNumber(productIdOf(*aster).snpid), byUpid(20));

    // Another internal name, which is the one the product goes by.
    takeOver(21, "<Name>Moss</Name><InternalName>Thistle</InternalName><Type>content</Type><RegKey>KeyMoss21</RegKey>"
                 "<SNPID>015</SNPID>");
    ASSERT_EQ(moss->InternalName, "Thistle");
    // This product goes by its internal name because of the other Moss, so here the changed
    // internal name decides its place, though its Name is the same as before.
    EXPECT_EQ(namesInOrder(), (std::vector<std::string>{"Moss", "Thistle", "Yarrow", "Zinnia"}));
    EXPECT_EQ(db->findProductByNumber(productIdOf(*moss).snpid), byUpid(21));

    // A newcomer meets the product under its new name; the product leaves no trace behind.
    ProductInfo* yarrow = add(24, "<Name>Yarrow</Name><Type>content</Type><RegKey>NoKeyYarrow</RegKey><SNPID>01a</SNPID>");
    ASSERT_NE(db->createProductWithState(yarrow, Product::Installed), nullptr);
    // The conflict is found under the name that came with the takeover, which shows that the check
    // for names does not use the one the product was stored with.
    EXPECT_EQ(db->countStarting("Naming conflict: Yarrow"), 1u);
    const std::uint32_t yarrowNumber = productIdOf(*aster).snpid;
    EXPECT_EQ(db->removeProduct(productIdOf(*aster)), 0);
    EXPECT_EQ(db->findProductByNumber(yarrowNumber), nullptr);
    EXPECT_EQ(byUpid(20), nullptr);
    // Left are the two products named Moss, Zinnia and the new Yarrow.
    EXPECT_EQ(db->size(), 4u);
}

TEST_F(ProductDBScan, ARecordGivenItsRealIdMovesItsProductToThatId)
{
    content(20, "Aster", "014");
    content(40, "Zinnia", "016");
    // A record that came without an id gets a made-up one, and its product is stored under it.
    Xml xml;
    ProductInfo* lark = infos->pool().allocate();
    ASSERT_TRUE(lark->readXml(xml.parse("<Product version='1'><Name>Lark</Name><Type>content</Type><RegKey>KeyLark</RegKey>"
                                        "<SNPID>015</SNPID></Product>")));
    infos->addProductInfo(lark, false);
    ASSERT_NE(lark, nullptr);
    ASSERT_TRUE(lark->upidInvalid);
    // Kept as a copy, because the made-up id in the record is overwritten further down and could
    // not be looked up afterwards.
    const UPID madeUp = lark->UPID;
    rescan();
    // Lark has no registry key, so the scan did not store it and the product is made by hand.
    Product* product = db->createProductWithState(lark, Product::Installed);
    ASSERT_NE(product, nullptr);
    ASSERT_EQ(db->findProduct(madeUp), product);
    const std::uint32_t number = productIdOf(*lark).snpid;

    // The same product's record with its real id, between the others' ids, and no newer.
    ProductInfo* real = add(30, "<Name>Lark</Name><Type>content</Type><RegKey>KeyLark</RegKey><SNPID>015</SNPID>");
    // The database recognises the same product under its real id and keeps the existing record.
    // The new id is taken over even though both records have version 1.
    ASSERT_EQ(real, lark);
    ASSERT_EQ(lark->UPID, UPID::fromString(upidText(30)));
    EXPECT_EQ(byUpid(30), product);
    EXPECT_EQ(db->findProduct(madeUp), nullptr);
    // The neighbours on both sides are looked up as well, since one entry out of place in an
    // ordered index can hide others from a search.
    EXPECT_EQ(byUpid(20)->record->Name, "Aster");
    EXPECT_EQ(byUpid(40)->record->Name, "Zinnia");
    EXPECT_EQ(db->findProductByNumber(number), product);
    std::vector<UPID> inOrder;
    for (const Product* stored : db->productsByUpid())
        inOrder.push_back(stored->record->UPID);
    EXPECT_TRUE(std::is_sorted(inOrder.begin(), inOrder.end())) << "the UPID index is out of order";

    // Taken out under its real id, it leaves nothing behind under either id.
    EXPECT_EQ(db->removeProduct(productIdOf(*lark)), 0);
    EXPECT_EQ(byUpid(30), nullptr);
    EXPECT_EQ(db->findProduct(madeUp), nullptr);
    EXPECT_EQ(db->findProductByNumber(number), nullptr);
    EXPECT_EQ(db->size(), 2u);
}

TEST_F(ProductDBScan, AHostTakenOutAfterItsRecordChangedItsIdLeavesNoTrace)
{
    registry("KeyHost", {{"InstallDir", "C:\\H"}, {"InstallVST64Dir", "C:\\H"}});
    ASSERT_TRUE(zel::test::writePeFile(zel::os::toHostPath("C:\\H\\h.dll").value_or(""), {2, 0, 0, 0}));
    // The old and the new record share this text, so the host id is the one thing that differs in
    // content.
    const std::string body = "<Name>Host</Name><Type>plugin</Type><BinName>h</BinName><RegKey>KeyHost</RegKey><SNPID>00e</SNPID>";
    ProductInfo* record = add(1, body + "<AuthAppID>7</AuthAppID>");
    rescan();
    const UPID host = UPID::fromString(upidText(1));
    std::vector<UPID> upids;
    db->getInstalledAuthApps(7, VersionNumber(), upids);
    ASSERT_EQ(upids, (std::vector<UPID>{host}));

    // A newer record of the same product, taken over in place, names another host id.
    Xml xml;
    ProductInfo* newer = infos->pool().allocate();
    ASSERT_TRUE(newer->readXml(xml.parse("<Product version='2'><UPID>" + upidText(1) + "</UPID>" + body + "<AuthAppID>9</AuthAppID></Product>")));
    infos->addProductInfo(newer, false);
    ASSERT_EQ(newer, record);
    ASSERT_EQ(record->AuthAppID, 9u);
    // Found under the id it names now, no longer under the old one.
    db->getInstalledAuthApps(9, VersionNumber(), upids);
    // The host is found under 9 without a rescan, with the version from its binary still known.
    EXPECT_EQ(upids, (std::vector<UPID>{host}));
    db->getInstalledAuthApps(7, VersionNumber(), upids);
    EXPECT_TRUE(upids.empty());

    EXPECT_EQ(db->removeProduct(productIdOf(*record)), 0);
    EXPECT_EQ(db->size(), 0u);
    // Checks the id the product had when it was stored and the one it had when it was removed. An
    // entry left under either would point to a destroyed product.
    for (std::uint32_t id : {7u, 9u}) {
        db->getInstalledAuthApps(id, VersionNumber(), upids);
        EXPECT_TRUE(upids.empty()) << id;
        EXPECT_EQ(db->getInstalledAuthApp(id, VersionNumber()), nullptr) << id;
    }
}

TEST_F(ProductDBScan, LocationsAndAddingLibraries)
{
    add(1, "<Name>Keys</Name><Type>content</Type><RegKey>KeysLib</RegKey><SNPID>021</SNPID>");
    add(2, "<Name>Piano Pack</Name><Type>content</Type><RegKey>PianoKey</RegKey><SNPID>" + ZEL::PA::snpidText(0x206) + "</SNPID>");
    const UPID keys = UPID::fromString(upidText(1));
    // The expected codes tell three outcomes apart: 0 means that the location holds the wanted
    // product, 1 that it holds another known one, and 2 that no record could be found. Piano Pack,
    // for example, is 0 when any product will do and 1 when Keys is wanted.
    const struct {
        const char* location;
        int byAnyNumber;
        int byKeysUpid;
        const char* record; // expected record name, or null
    } cases[] = {
        {"C:\\Libs\\KeysLib_info.qwz", 0, 0, "Keys"}, // by resolved RegKey
        {"C:\\Libs\\Piano Pack_info.qwz", 0, 1, "Piano Pack"}, // by Name
        {"C:\\Libs\\Grand Piano.zpl", 0, 1, "Piano Pack"}, // the legacy table
        {"C:\\Libs\\Nobody_info.qwz", 2, 2, nullptr},
        {"C:\\Libs\\_info.qwz", 2, 2, nullptr},
        {"C:\\Libs\\plain.qwz", 2, 2, nullptr},
        {"C:\\Libs\\Unlisted.zpl", 2, 2, nullptr},
        {"C:\\Libs\\KeysLib_info.QWZ", 2, 2, nullptr}, // extensions are matched as written
        {"C:\\Libs\\", 2, 2, nullptr}, // a folder
    };
    for (const auto& c : cases) {
        const ZEL::GP::Path location(c.location);
        ProductInfo* record = nullptr;
        VersionNumber version;
        // Number 0 stands for any product. This form also hands out the record and the version,
        // while checkProductLocation() gives the code alone.
        EXPECT_EQ(db->checkProductLocationImpl(std::uint32_t{0}, location, record, version), c.byAnyNumber) << c.location;
        EXPECT_EQ(db->checkProductLocation(keys, location), c.byKeysUpid) << c.location;
        if (c.record) {
            ASSERT_NE(record, nullptr) << c.location;
            EXPECT_EQ(record->Name, c.record);
            EXPECT_EQ(version.toString(4), "1.0.0.0");
        }
    }
    // The loop checks every location twice, by number and by UPID, so each message is expected
    // twice.
    EXPECT_EQ(db->count("No product info for library: Nobody"), 2u);
    EXPECT_EQ(db->count("Invalid monolith-file name: C:\\Libs\\"), 2u);
    // An _info file with nothing in front of the suffix is turned down before a record is looked
    // for, so no message with its leftover name may appear.
    EXPECT_EQ(db->countStarting("No product info for library: _"), 0u);
    EXPECT_EQ(db->checkProductLocation(std::uint32_t{0x21}, ZEL::GP::Path("C:\\Libs\\KeysLib_info.qwz")), 0);
    EXPECT_EQ(db->checkProductLocation(std::uint32_t{0x22}, ZEL::GP::Path("C:\\Libs\\KeysLib_info.qwz")), 1);

    // Adding: the library is registered at the location and replaces the stored product.
    Product* stale = db->getOrCreateProduct({0x21});
    ASSERT_NE(stale, nullptr);
    const std::uint32_t wrong = 0x22, right = 0x21;
    Product* added = nullptr;
    // The file belongs to Keys with number 0x21. A caller that expects 0x22 gets 12 and no
    // product.
    EXPECT_EQ(db->addProduct(&wrong, ZEL::GP::Path("C:\\Libs\\KeysLib_info.qwz"), added), 12);
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(db->addProduct(&right, ZEL::GP::Path("C:\\Libs\\KeysLib_info.qwz"), added), 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(db->findProduct(keys), added);
    EXPECT_EQ(db->findProductByNumber(0x21), added);
    // The product made earlier by number was replaced, not joined by a second one, so stale must
    // not be used from here on.
    EXPECT_EQ(db->size(), 1u);
    ZEL::GP::RegistryKey key;
    // The test never wrote this key. It exists because adding the library registered it under the
    // record's RegKey.
    ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(key, "KeysLib", 17));
    std::string folder;
    EXPECT_TRUE(key.readString("ContentDir", folder) || key.readString("SystemContentDir", folder));
    EXPECT_FALSE(folder.empty());
}

// The real engine's folders and version; the containers handed to the resource manager are kept.
struct RecordingServices : EngineServices {
    bool getPath(std::int32_t kind, ZEL::GP::Path& path, bool flag) override { return Engine::instance().getPath(kind, path, flag); }
    const VersionNumber& engineVersion() const override { return Engine::instance().engineVersion(); }
    // Notes the path and passes nothing on, so the test sees which containers the library code
    // wanted to have scanned.
    void scanMonolith(const ZEL::GP::Path& container) override { monoliths.push_back(container.fullText); }
    std::vector<std::string> monoliths;
};

TEST_F(ProductDBScan, AddingALibraryFromItsContainer)
{
    // Declared ahead of the database that uses it, so it is destroyed after it.
    RecordingServices services;
    auto containerInfos = std::make_shared<ProductInfoDB>(services);
    // A store of its own over the recording services, apart from the fixture's db; the pal.db
    // state is shared with it.
    ProductDB libraries(containerInfos, state);
    const UPID strings = UPID::fromString(upidText(40));
    auto container = [](const std::string& metadata, const std::string& version) {
        zel::test::ContainerSpec spec;
        // The version text goes into the container's name field. It comes back further down as the
        // ContentVersion 2.5.1 in the registry.
        spec.name = version;
        spec.metadata = metadata;
        spec.sections.push_back({});
        spec.sections.back().items.push_back({"data", 1, 1, "payload"});
        return zel::test::buildContainer(spec);
    };
    zel::test::putFile("C:\\Libs\\Strings.zelcnt",
        container(productdb_test::hints(productdb_test::product(
                      upidText(40), "Strings",
                      "<RegKey>StringsKey</RegKey><SNPID>031</SNPID><ProductSpecific><Color>red</Color></ProductSpecific>")),
            "2.5.1"));
    // The extension is right and the content is not, so this file shows that the container is
    // really opened.
    zel::test::putFile("C:\\Libs\\Fake.zelcnt", "not a container");
    const ZEL::GP::Path location("C:\\Libs\\Strings.zelcnt");

    const std::uint32_t wrong = 0x32, right = 0x31;
    Product* added = nullptr;
    EXPECT_EQ(libraries.addProduct(&wrong, location, added), 12);
    EXPECT_EQ(added, nullptr);
    // The number is compared before anything is stored, so a refused container leaves no product
    // behind.
    EXPECT_EQ(libraries.size(), 0u);
    EXPECT_EQ(libraries.checkProductLocation(UPID::fromString(upidText(41)), location), 1);
    EXPECT_EQ(libraries.checkProductLocation(std::uint32_t{0}, ZEL::GP::Path("C:\\Libs\\Fake.zelcnt")), 2);
    // Without an expected number any product would do; the 12 here comes from the container that
    // cannot be read.
    EXPECT_EQ(libraries.addProduct(nullptr, ZEL::GP::Path("C:\\Libs\\Fake.zelcnt"), added), 12);

    // Drops whatever the checks above may have handed over, so the list compared later belongs to
    // the successful call alone.
    services.monoliths.clear();
    ASSERT_EQ(libraries.addProduct(&right, location, added), 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->record->UPID, strings);
    EXPECT_EQ(added->installState, Product::Installed);
    EXPECT_EQ(added->installationChange, 2);
    EXPECT_EQ(libraries.findProductByNumber(0x31), added);
    // The record is stored and written back as a file of its own; the resources are asked for.
    EXPECT_EQ(containerInfos->findProductInfo(strings), added->record);
    // The file takes its name from the product, and its record came from the container's metadata.
    EXPECT_TRUE(productdb_test::fileIn(productdb_test::enginePath(2), "Strings.xml").exists());
    EXPECT_EQ(services.monoliths, std::vector<std::string>{location.fullText});
    ZEL::GP::RegistryKey key;
    ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(key, "StringsKey", 17));
    std::string text;
    EXPECT_TRUE(key.readString("ContentDir", text));
    // The container's path is registered as the content folder, with a closing backslash as for a
    // real directory.
    EXPECT_EQ(text, "C:\\Libs\\Strings.zelcnt\\");
    EXPECT_TRUE(key.readString("ContentVersion", text));
    EXPECT_EQ(text, "2.5.1");
    EXPECT_TRUE(key.readString("Color", text));
    // An element under ProductSpecific becomes a registry value of the same name: Color with the
    // text red.
    EXPECT_EQ(text, "red");

    // Added again, it replaces the product it made the first time.
    Product* again = nullptr;
    ASSERT_EQ(libraries.addProduct(&right, location, again), 0);
    // The second call destroys the first product and stores a new one, so added is no longer valid
    // after it.
    EXPECT_EQ(libraries.size(), 1u);
    EXPECT_EQ(libraries.findProduct(strings), again);
}

} // namespace
