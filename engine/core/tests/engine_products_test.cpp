/*
 * Checks the product queries, setters and handles against a generated catalogue, half of which is
 * installed on the test machine. SetUp() writes the record files and the installation, starts the
 * engine and loads the records; scanProducts() then supplies the products, and until it has run
 * queries answer that the scan is missing. Expected values come from the catalogue and from the
 * installation facts, and an index into the catalogue identifies the same product throughout.
 * Engine::productLock stands between queries, setters and scans, and several tests take it
 * themselves to play the other side.
 */
#include "EngineFixture.h"

#include <productdb/products/ProductDB.h>

#include <CatalogueFiles.h>
#include <CatalogueInstallation.h>
#include <productdb/infodb/ProductInfoDB.h>
#include <productdb/products/Product.h>

#include <functional>

using namespace ZEL::PX3;
using namespace ZEL::PA;
using engine_test::EngineTest;
using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

// Generated once per process from fixed arguments, so an index means the same record in every test
// and references into it stay valid.
const productdb_fixtures::Catalogue& catalogue()
{
    static const auto generated = productdb_fixtures::generateCatalogue({20261227, 40});
    return generated;
}

// An initialised engine that knows the catalogue, half of it installed on this machine. The
// products are scanned from the machine one by one and stored, as the product database stores
// what its scan finds.
class ProductQueryTest : public EngineTest {
protected:
    // The order counts: record files and installed products must be on the machine before the
    // engine starts and loads them. The load waits for its end, so the records are known when a
    // test begins, while the products are not scanned yet.
    void SetUp() override
    {
        EngineTest::SetUp();
        ZEL::GP::Path folder;
        folder.setDirectory("C:\\Catalogue");
        ASSERT_EQ(productdb_fixtures::writeRecordFiles(catalogue(), folder).size(), catalogue().records.size());
        facts = productdb_fixtures::installCatalogue(catalogue(), 20, "C:\\Unused\\pal.db", 0, 0);
        ASSERT_EQ(initializeCommunicator(), ERROR_NO_ERROR);
        ASSERT_EQ(startLoadProductInfos(nullptr, "C:\\Catalogue", true), ERROR_NO_ERROR);
    }

    // Runs the engine's scan and then builds one product per known record, installed or not. Tests
    // therefore find absent products in the database too and have to ask isInstalled().
    void scanProducts()
    {
        Engine& engine = Engine::instance();
        std::uint32_t id = 0;
        // The finished scan marks the products as scanned; without it every query would go on
        // answering ERROR_PRODUCT_SCAN_NOT_DONE.
        ASSERT_EQ(engine.startProductScan(nullptr, id, SNPID(0), AfterScanNothing, true), ERROR_NO_ERROR);
        // Taken once the scan has ended and held across the loop, as it covers both the record
        // look-up and the insertion.
        std::lock_guard<std::recursive_mutex> lock(engine.productDBMutex());
        for (const auto& generated : catalogue().records) {
            ProductInfo* record = engine.productInfoDB()->findProductInfo(UPID::fromString(generated.upid));
            if (record == nullptr)
                continue;
            auto* product = new Product(record);
            // Reads the installation before the product enters the database, so no query can meet
            // a half-filled one.
            product->scanProductInstallation();
            engine.productDB()->insertProduct(product);
        }
    }

    static UPID upidOf(std::size_t index) { return UPID::fromString(catalogue().records[index].upid); }
    // Gives null when the engine holds no product for the record, so callers test the pointer
    // before using it.
    static Product* productOf(std::size_t index)
    {
        return Engine::instance().productDB()->findProduct(upidOf(index));
    }
    // The first record of the kind that passes the test, or the catalogue's size.
    static std::size_t firstIndex(const std::function<bool(std::size_t)>& wanted)
    {
        // When nothing matches, the result is the catalogue's size, which is no valid index;
        // callers compare it before they use it.
        for (std::size_t i = 0; i < catalogue().records.size(); ++i)
            if (wanted(i))
                return i;
        return catalogue().records.size();
    }

    // What was put on the machine, kept as the yardstick for the engine's answers.
    productdb_fixtures::InstallationFacts facts;
};

} // namespace

// Takes one query per type of answer through the same situations: before the scan, a known
// product, an unknown one, a held lock and a stopped engine. All five must give the same code each
// time, whatever they return.
TEST_F(ProductQueryTest, EveryAnswerKindSharesTheGuardAndItsCodes)
{
    Engine& engine = Engine::instance();
    std::string text;
    std::int32_t number = 0;
    bool flag = true;
    VersionNumber version;
    UPID parent;
    const UPID known = upidOf(0);
    using Query = std::function<eError(const UPID&, bool)>;
    // The lambdas write into the variables above by reference; only the codes are compared here,
    // not the answers.
    const std::pair<const char*, Query> queries[] = {
        {"text", [&](const UPID& u, bool wait) { return engine.productGetCompany(u, text, wait); }},
        {"number", [&](const UPID& u, bool wait) { return engine.productGetType(u, number, wait); }},
        {"bool", [&](const UPID& u, bool wait) { return engine.productIsBundle(u, flag, wait); }},
        {"version", [&](const UPID& u, bool wait) { return engine.productGetInstalledVersion(u, 1, version, wait); }},
        {"UPID", [&](const UPID& u, bool wait) { return engine.productGetParentUPID(u, parent, wait); }},
    };
    for (const auto& [kind, query] : queries) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(query(known, true), ERROR_PRODUCT_SCAN_NOT_DONE);
    }
    scanProducts();
    for (const auto& [kind, query] : queries) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(query(known, true), ERROR_NO_ERROR);
        EXPECT_EQ(query(UPID::random(), true), ERROR_PRODUCT_NOT_FOUND);
        // While a scan holds the lock: 11 without waiting.
        ASSERT_TRUE(engine.productLock.lockExclusive(false));
        // This thread holds the lock itself, so the query must not wait: with true it would never
        // return.
        EXPECT_EQ(query(known, false), ERROR_ENGINE_BUSY);
        // Released within the round, or the next query kind would find the lock taken.
        engine.productLock.unlockExclusive();
    }
    deinitializeCommunicator();
    for (const auto& [kind, query] : queries) {
        SCOPED_TRACE(kind);
        // The products had been scanned, yet the stopped engine is what the answer reports.
        EXPECT_EQ(query(known, true), ERROR_NOT_INITIALIZED);
    }
}

// Holds the lock as a scan would while a second thread asks with waiting switched on. The answer
// may appear only after the lock is released.
TEST_F(ProductQueryTest, AQueryWaitsForARunningScanAndThenAnswers)
{
    scanProducts();
    Engine& engine = Engine::instance();
    ASSERT_TRUE(engine.productLock.lockExclusive(false));
    std::string name;
    std::thread query([&] { EXPECT_EQ(engine.productGetProductName(upidOf(0), name, true), ERROR_NO_ERROR); });
    // Gives the other thread time to reach the lock; a query that did not wait would have filled
    // the name by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(name.empty()); // still waiting
    engine.productLock.unlockExclusive();
    // Joined before the name is compared, because the other thread writes it.
    query.join();
    EXPECT_EQ(name, catalogue().records[0].name);
}

TEST_F(ProductQueryTest, AnswersComeFromTheProductAndItsRecord)
{
    scanProducts();
    Engine& engine = Engine::instance();
    // Wants a record without flavours and with at least one number, since front() of that list is
    // used below.
    const std::size_t plain = firstIndex([](std::size_t i) {
        return catalogue().records[i].flavours == 0 && !catalogue().records[i].snpids.empty();
    });
    ASSERT_LT(plain, catalogue().records.size());
    const auto& generated = catalogue().records[plain];
    std::string text = "kept";
    EXPECT_EQ(engine.productGetProductName(upidOf(plain), text, true), ERROR_NO_ERROR);
    EXPECT_EQ(text, generated.name);
    EXPECT_EQ(engine.productGetInstallName(upidOf(plain), text, true), ERROR_NO_ERROR);
    // For this record the install name is the same text as the product name.
    EXPECT_EQ(text, generated.name);
    SNPID number;
    EXPECT_EQ(engine.productGetSNPID(upidOf(plain), number, true), ERROR_NO_ERROR);
    EXPECT_EQ(number.value, generated.snpids.front());

    const std::size_t bundle =
        firstIndex([](std::size_t i) { return catalogue().records[i].kind == productdb_fixtures::Kind::Bundle; });
    for (const std::size_t index : {plain, bundle}) {
        // The catalogue need not contain a bundle; firstIndex() then gave its size, which must not
        // be used as an index.
        if (index == catalogue().records.size())
            continue;
        // Starts with the wrong answer, so a query that leaves the flag untouched fails the check.
        bool isBundle = index != bundle;
        EXPECT_EQ(engine.productIsBundle(upidOf(index), isBundle, true), ERROR_NO_ERROR);
        EXPECT_EQ(isBundle, index == bundle);
    }

    // The installed version the machine was given, for one of the product's targets.
    const std::size_t installed = facts.installed.front();
    bool found = false;
    // The test does not know which target got the version, so it asks for each single bit from 1
    // to 128 and is content with one match. The other targets must answer without an error too.
    for (const std::int32_t target : {1, 2, 4, 8, 16, 32, 64, 128}) {
        VersionNumber version;
        ASSERT_EQ(engine.productGetInstalledVersion(upidOf(installed), target, version, true), ERROR_NO_ERROR);
        found = found || version.toString(4) == productdb_fixtures::installedVersionText(installed);
    }
    EXPECT_TRUE(found) << productdb_fixtures::installedVersionText(installed);

    // A key the record does not hold: 18 and the value untouched.
    std::int32_t value = 99;
    EXPECT_EQ(engine.productGetProductSpecificValue(upidOf(plain), "NoSuchKey", value, true), ERROR_DOES_NOT_EXIST);
    EXPECT_EQ(value, 99);
    std::string key;
    // An index far beyond the entries is treated like a missing key.
    EXPECT_EQ(engine.productGetProductSpecificKeyAndIntValue(upidOf(plain), 100000, key, value, true),
        ERROR_DOES_NOT_EXIST);
    // By index: the key comes out even when the entry holds the other kind of value.
    const std::size_t specific = firstIndex([](std::size_t i) {
        Product* product = productOf(i);
        return product != nullptr && !product->record->ProductSpecific.empty();
    });
    if (specific < catalogue().records.size()) {
        const auto& first = *productOf(specific)->record->ProductSpecific.begin();
        // An entry holds either a text or a number, so exactly one of the two calls below
        // succeeds; this flag says which.
        const bool isText = first.second.type() == ProductSpecificValue::String;
        std::string entryKey, entryText;
        std::int32_t entryNumber = 0;
        EXPECT_EQ(engine.productGetProductSpecificKeyAndIntValue(upidOf(specific), 0, entryKey, entryNumber, true),
            isText ? ERROR_DOES_NOT_EXIST : ERROR_NO_ERROR);
        EXPECT_EQ(entryKey, first.first);
        // Emptied so that the second call has to deliver the key itself.
        entryKey.clear();
        EXPECT_EQ(engine.productGetProductSpecificKeyAndStringValue(upidOf(specific), 0, entryKey, entryText, true),
            isText ? ERROR_NO_ERROR : ERROR_DOES_NOT_EXIST);
        EXPECT_EQ(entryKey, first.first);
        EXPECT_EQ(isText ? entryText : std::to_string(entryNumber),
            isText ? first.second.text() : std::to_string(first.second.number()));
    }
    std::int32_t parent = 7;
    if (productOf(plain)->bundleParent == nullptr) {
        // Asking for the parent of a product that has none is an error, whereas asking whether it
        // belongs to a bundle is answered with a plain no.
        EXPECT_EQ(engine.productGetBundleParentID(upidOf(plain), parent, true), ERROR_INVALID_ARGUMENT);
        bool part = true;
        EXPECT_EQ(engine.productIsPartOfBundle(upidOf(plain), SNPID(1), part, true), ERROR_NO_ERROR);
        EXPECT_FALSE(part);
    }
    // Holds whether or not the branch above ran, because the failed query must leave the number
    // alone.
    EXPECT_EQ(parent, 7);
}

// Looks for an installed product, an absent one and a plug-in, moves their folders and reads the
// result back through the registry. Each search is asserted, because the rows below use the
// indexes directly.
TEST_F(ProductQueryTest, SettersWriteTheRegistryOfInstalledProductsOnly)
{
    Engine& engine = Engine::instance();
    scanProducts();
    const std::size_t installed = firstIndex([](std::size_t i) {
        Product* product = productOf(i);
        return product != nullptr && product->isInstalled(true);
    });
    ASSERT_LT(installed, catalogue().records.size());
    const std::size_t absent = firstIndex([](std::size_t i) {
        Product* product = productOf(i);
        return product != nullptr && !product->isInstalled(true);
    });
    ASSERT_LT(absent, catalogue().records.size());
    // Plug-ins alone keep a folder per plug-in target.
    const std::size_t plugin = firstIndex([](std::size_t i) {
        Product* product = productOf(i);
        // Products of the user hive are left out, so the plug-in row covers a machine-wide
        // installation.
        return product != nullptr && product->isInstalled(true) && catalogue().records[i].kind == productdb_fixtures::Kind::Plugin && !catalogue().records[i].userHive;
    });
    ASSERT_LT(plugin, catalogue().records.size());

    // Covers both refusals and both successes. Target 8 is turned down even for an installed
    // product, and an absent product gives the same code as an unknown UPID, although the database
    // holds it.
    const struct {
        const char* what;
        std::size_t index;
        std::int32_t target;
        eError expected;
    } rows[] = {
        {"target 8", installed, 8, ERROR_INVALID_ARGUMENT},
        {"a product that is not installed", absent, 1, ERROR_PRODUCT_NOT_FOUND},
        {"the main folder", installed, 1, ERROR_NO_ERROR},
        {"the 64-bit plug-in folder", plugin, 4, ERROR_NO_ERROR},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Carries the target in its name, so the two successful rows write different folders:
        // target 4 gives C:\Moved\4\.
        const std::string folder = std::string("C:\\Moved\\") + std::to_string(row.target) + "\\";
        EXPECT_EQ(engine.productSetInstallDir(upidOf(row.index), row.target, folder, true), row.expected);
        if (row.expected != ERROR_NO_ERROR)
            continue;
        // Read back from the registry by a product scanned afresh.
        Product fresh(productOf(row.index)->record);
        fresh.scanProductInstallation();
        EXPECT_EQ(fresh.getInstallDir(row.target), folder);
    }
    EXPECT_EQ(engine.productSetInstallDir(UPID::random(), 1, "C:\\X\\", true), ERROR_PRODUCT_NOT_FOUND);
    // A shared hold is already enough to keep a setter out, so setters need the lock for
    // themselves. Waiting is off because this thread is the holder.
    ASSERT_TRUE(engine.productLock.lockShared(false));
    EXPECT_EQ(engine.productSetContentDir(upidOf(installed), "C:\\Content\\", false), ERROR_ENGINE_BUSY);
    engine.productLock.unlockShared();
}

// A handle joins a communicator with a UPID and passes its queries on, so the answers must equal
// those of the engine.
TEST_F(ProductQueryTest, HandlesAskTheEngineThroughTheCommunicator)
{
    scanProducts();
    const HProduct handle{communicator(), upidOf(0)};
    std::string name;
    EXPECT_EQ(handle.productGetProductName(name), ERROR_NO_ERROR);
    EXPECT_EQ(name, catalogue().records[0].name);
    bool bundle = true;
    EXPECT_EQ(handle.productIsBundle(bundle), ERROR_NO_ERROR);
    EXPECT_EQ(bundle, catalogue().records[0].kind == productdb_fixtures::Kind::Bundle);
    const HProduct unknown{communicator(), UPID::random()};
    EXPECT_EQ(unknown.productGetCompany(name), ERROR_PRODUCT_NOT_FOUND);
    // A default handle has no communicator to ask, which is reported as a bad handle and not as an
    // unknown product.
    EXPECT_EQ(HProduct().productGetCompany(name), ERROR_INVALID_HNDL);
}

TEST_F(ProductQueryTest, LookUpsHandOutHandlesOfTheRightProducts)
{
    StaticCommunicator& c = *communicator();
    std::uint64_t count = 99;
    EXPECT_EQ(c.getNumInstalledProducts(count, false), ERROR_PRODUCT_SCAN_NOT_DONE);
    // The refused call leaves the count as it was.
    EXPECT_EQ(count, 99u);
    scanProducts();
    EXPECT_EQ(c.getNumInstalledProducts(count, true), ERROR_NO_ERROR);
    EXPECT_GT(count, 0u);
    // Products that are merely known are in the database as well, and the upper limit catches them
    // being counted.
    EXPECT_LE(count, 20u + facts.factoryLibraries); // the machine has 20 installed, and their factory libraries

    const std::size_t installed = firstIndex([](std::size_t i) {
        Product* product = productOf(i);
        return product != nullptr && product->isInstalled(true) && catalogue().records[i].flavours == 0 && !catalogue().records[i].snpids.empty();
    });
    ASSERT_LT(installed, catalogue().records.size());
    const std::size_t absent = firstIndex([](std::size_t i) {
        Product* product = productOf(i);
        return product != nullptr && !product->isInstalled(true) && !catalogue().records[i].snpids.empty();
    });
    ASSERT_LT(absent, catalogue().records.size());

    HProduct handle;
    EXPECT_EQ(c.getProduct(SNPID(catalogue().records[installed].snpids.front()), handle, true), ERROR_NO_ERROR);
    EXPECT_EQ(handle.upid, upidOf(installed));
    // The number of an absent product is not found, unlike its UPID further down. The handle still
    // names the previous product at this point, so the failed look-up has to clear it.
    EXPECT_EQ(c.getProduct(SNPID(catalogue().records[absent].snpids.front()), handle, true), ERROR_PRODUCT_NOT_FOUND);
    EXPECT_EQ(handle.owner, nullptr);

    // By UPID a product is there for every known record, installed or not.
    EXPECT_EQ(c.getProduct(upidOf(absent), handle), ERROR_NO_ERROR);
    EXPECT_EQ(handle.upid, upidOf(absent));
    EXPECT_NE(c.getProduct(UPID::random(), handle), ERROR_NO_ERROR);
    EXPECT_EQ(handle.owner, nullptr);
    // Zero is refused as a number before any product is looked for in vain, with a code that
    // differs from not found.
    EXPECT_EQ(c.createProduct(SNPID(0), handle), ERROR_INVALID_ARGUMENT);

    std::string extension = "kept";
    // A refused request keeps the text that was there.
    EXPECT_EQ(c.getAuthAppFileExt(999999, 0, extension), ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(extension, "kept");
}
