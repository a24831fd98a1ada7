// Scans of a generated machine through the bridge and the communicator, as the client runs them.
#include "EasyPAL.h"
#include "TheRealPAL.h"

#include "EngineFixture.h"
#include "machine/GeneratedMachine.h"

#include <CatalogueFiles.h>
#include <support/PngWriter.h>

#include <gp/Picture.h>

#include <oslayer/HostPath.h>
#include <oslayer/Registry.h>
#include <productdb/infodb/ProductInfoDB.h>
#include <productdb/products/Product.h>
#include <productdb/products/ProductDB.h>

#include "testsupport/WaitUntil.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace ZEL::PA;
using engine_test::EngineTest;
using zel::cloud::client::EasyPAL;
using zel::cloud::client::PALProductInfo;
using zel::cloud::client::TheRealPAL;
using zel::commons::UPID;
using ZEL::PX3::Engine;
using ZEL::PX3::Product;

namespace {

// What the engine reported for one operation, as the bridge's pump delivered it.
struct Listener : ClientBase {
    // A copy of the parts the tests compare. The progress values mean something just when
    // hasProgress is set.
    struct Event {
        std::uint32_t message = 0;
        eError error = ERROR_NO_ERROR;
        std::string text;
        bool hasProgress = false;
        tProgressData progress;
    };
    // Runs while the test thread may be waiting in finished(), so the event is put together first
    // and the mutex is held just for storing and waking. Notifying under the lock keeps finished()
    // from returning, and a local Listener from being destroyed, while notify_all is still at
    // work.
    void onOperationEvent(const tOperationStatus& status, eError error, const OperationData& data) override
    {
        Event event;
        event.message = status.message;
        event.error = error;
        event.text = data.text;
        // The payload is asked for by type. A null answer means the event carries no progress
        // data, and hasProgress stays false.
        if (const auto* progress = data.get<tProgressData>()) {
            event.hasProgress = true;
            event.progress = *progress;
        }
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
        changed.notify_all();
    }
    // The finish's error once the pump has delivered it; -1 when it never comes. The bound is for
    // a hang only: on a loaded machine a correct scan (and the resource scan it starts) may take long.
    int finished()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is checked before the first wait, so a finish that arrived earlier is seen
        // at once. It looks at the last event alone, which relies on the finish being the last
        // thing reported. The result is an int so that -1 can stand apart from the engine's own
        // codes.
        const bool arrived = changed.wait_for(lock, std::chrono::seconds(120), [&] {
            return !events.empty() && events.back().message == MessageFinished;
        });
        return arrived ? events.back().error : -1;
    }
    // Guards events between the delivering thread and the test. The tests read events without it
    // once finished() has returned, when no further event is expected.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
};

// Keeps the warnings alone, as the tests here ask just whether EasyPAL had something to complain
// about.
struct Lines : zel::cloud::client::PALLogger {
    void debug(const std::string&) override {}
    void info(const std::string&) override {}
    void warning(const std::string& line) override { warnings.push_back(line); }
    std::vector<std::string> warnings;
};

// A machine of 30 installed products and 12 more known ones, started and its engine connected.
class MachineScanTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the machine, then the communicator, so the engine
        // starts on a machine that is already complete. No scan is started here: the tests rely on
        // that to see ERROR_PRODUCT_SCAN_NOT_DONE, or to change the machine before the first scan.
        EngineTest::SetUp();
        std::string error;
        ASSERT_TRUE(engine_machine::writeGeneratedMachine(30, 12, 20261227, machine, error)) << error;
        ASSERT_EQ(initializeCommunicator(), ERROR_NO_ERROR);
    }
    void TearDown() override
    {
        // A test that ended early on a failed assertion can leave a scan running. It is aborted
        // before the base fixture takes down what the scan works on.
        Engine::instance().abortAllOperations(true);
        EngineTest::TearDown();
    }

    // Slot 106 with the listener registered, as the process-wide starts register theirs.
    eError startCompleteScan(Listener& listener)
    {
        std::uint32_t id = 0;
        // The start is handed over as a function, so that registering and starting are one call.
        // The tests count the events from the first record on, so none may be lost between the
        // start and the registration. The operation's id is not needed afterwards and is dropped.
        return communicator()->registerOperationListener(
            &listener, id, false, [](std::uint32_t& started) { return communicator()->startCompleteScan(started, false); });
    }
    // Brings the engine to the state most tests start from: scan reported as finished and product
    // lock free again. Without the last wait, a question that does not wait could still be
    // answered with ERROR_ENGINE_BUSY, and a next scan would meet the end of this one.
    void completeScan()
    {
        Listener listener;
        ASSERT_EQ(startCompleteScan(listener), ERROR_NO_ERROR);
        ASSERT_EQ(listener.finished(), ERROR_NO_ERROR);
        ASSERT_TRUE(becomesFree());
    }
    // The engine's finishing work follows the reported finish; it ends by freeing the lock.
    static bool becomesFree()
    {
        Engine& engine = Engine::instance();
        // Each try makes a temporary guard, which gives the lock back at the end of the expression
        // if it got it. Polling therefore leaves the lock free for the test that follows.
        return zel::test::waitUntil([&] { return ZEL::PX3::SharedSpinLock::Guard(engine.productLock, true, false).owns(); });
    }

    // The pointer leads into the live database, so callers hold productDBMutex while they call
    // this and for as long as they use the product. It is null when the database has no such
    // product.
    static Product* stored(const UPID& upid)
    {
        return Engine::instance().productDB()->findProduct(upid);
    }
    // Tests name a product by its position in the catalogue's records; this turns the position
    // into the UPID the engine knows it by.
    UPID upidOf(std::size_t index) const { return UPID::fromString(machine.catalogue.records[index].upid); }
    bool isInstalled(std::size_t index) const
    {
        // The machine's facts list installed products as positions in the catalogue, the same
        // numbers that upidOf takes.
        return std::find(machine.facts.installed.begin(), machine.facts.installed.end(), index) != machine.facts.installed.end();
    }
    // The first record of the machine that passes the test; the catalogue's size for none.
    std::size_t firstIndex(const std::function<bool(std::size_t)>& wanted) const
    {
        // Callers must compare the result with the number of records before they index with it,
        // since "none" is one past the last record.
        for (std::size_t i = 0; i < machine.catalogue.records.size(); ++i)
            if (wanted(i))
                return i;
        return machine.catalogue.records.size();
    }

    engine_machine::GeneratedMachine machine;
    TheRealPAL pal;
};

} // namespace

TEST_F(MachineScanTest, ACompleteScanReportsEveryRecordAndFindsWhatTheMachineHolds)
{
    StaticCommunicator& c = *communicator();
    std::uint64_t count = 99;
    std::string name;
    // Before the first scan both a count and a question about one product are refused, rather than
    // answered with zero or "not found".
    EXPECT_EQ(c.getNumInstalledProducts(count, true), ERROR_PRODUCT_SCAN_NOT_DONE);
    EXPECT_EQ(c.productGetProductName(upidOf(0), name), ERROR_PRODUCT_SCAN_NOT_DONE);

    Listener listener;
    ASSERT_EQ(startCompleteScan(listener), ERROR_NO_ERROR);
    ASSERT_EQ(listener.finished(), ERROR_NO_ERROR);
    ASSERT_TRUE(becomesFree());

    // One progress event per record, counted through in order, then the finish alone.
    const std::size_t records = machine.catalogue.records.size();
    // Fatal on purpose: the loop below indexes the events by record and would run past the end of
    // a shorter list.
    ASSERT_EQ(listener.events.size(), records + 1);
    // The counter is in order but the names need not follow the catalogue's order, so they are
    // compared as multisets. Unlike sets, these also notice a record reported twice or a name that
    // two records share.
    std::multiset<std::string> names, expectedNames;
    for (std::size_t i = 0; i < records; ++i) {
        const auto& event = listener.events[i];
        EXPECT_EQ(event.message, MessageProgress);
        ASSERT_TRUE(event.hasProgress);
        // The count is of records already behind: the first event says 0 and the last one says one
        // less than the total.
        EXPECT_EQ(event.progress.done, i);
        EXPECT_EQ(event.progress.total, records);
        names.insert(event.text);
        expectedNames.insert(machine.catalogue.records[i].name);
    }
    EXPECT_EQ(names, expectedNames);

    // Every installed record is there with the change "pal.db" plans for it, and nothing else is.
    Engine& engine = Engine::instance();
    // Counts the installed products by kind of change. As the comparisons below show, 1 is
    // unchanged, 2 is new and 3 is updated; a kind that did not occur reads as 0.
    std::map<std::int32_t, std::size_t> changes;
    {
        // Held for the whole walk because the product pointers are used in it, and released before
        // the communicator is asked again.
        std::lock_guard<std::recursive_mutex> lock(engine.productDBMutex());
        for (const std::size_t index : machine.facts.installed) {
            const Product* product = stored(upidOf(index));
            ASSERT_NE(product, nullptr) << machine.catalogue.records[index].name;
            EXPECT_EQ(product->installState, Product::Installed) << machine.catalogue.records[index].name;
            ++changes[product->installationChange];
        }
        // The host applications' factory libraries are products of their own.
        EXPECT_EQ(engine.productDB()->size(), machine.facts.installed.size() + machine.facts.factoryLibraries);
    }
    EXPECT_EQ(changes[2], machine.plannedNew());
    EXPECT_EQ(changes[3], machine.plannedUpdated());
    EXPECT_EQ(changes[1], machine.plannedUnchanged());
    // The product is zero if one of the three groups is empty, in which case the comparison for
    // that group would prove nothing.
    EXPECT_GT(machine.plannedNew() * machine.plannedUpdated() * machine.plannedUnchanged(), 0u);
    EXPECT_EQ(c.getNumInstalledProducts(count, true), ERROR_NO_ERROR);
    EXPECT_EQ(count, machine.facts.installed.size() + machine.facts.factoryLibraries);
    EXPECT_EQ(c.productGetProductName(upidOf(0), name), ERROR_NO_ERROR);
    EXPECT_EQ(name, machine.catalogue.records[0].name);
}
TEST_F(MachineScanTest, AQueryDuringAScanWaitsThroughTheCommunicatorAndIsBusyWithoutWaiting)
{
    // A first scan has to be done, or the questions below would be refused as not scanned instead
    // of showing the lock at work.
    completeScan();
    Engine& engine = Engine::instance();
    const UPID known = upidOf(machine.facts.installed.front());
    // The scan thread stops at the product database until the test lets it go; its lock is taken
    // from the start call on.
    std::unique_lock<std::recursive_mutex> database(engine.productDBMutex());
    Listener listener;
    // Number 0 asks for a scan of all products. With the database held by this thread, the scan
    // cannot finish before the unlock further down, which keeps the product lock taken for the
    // checks in between.
    ASSERT_EQ(pal.startProductScan(&listener, SNPID(0), AfterScanNothing), ERROR_NO_ERROR);
    std::string name;
    // The last argument says not to wait, so the taken lock is reported at once instead of being
    // waited for.
    EXPECT_EQ(engine.productGetProductName(known, name, false), ERROR_ENGINE_BUSY);

    // Set just before the database is released. A query that really waits for the scan can finish
    // no earlier than that and so must see true, while one answered during the scan would have
    // recorded false.
    std::atomic<bool> released{false};
    // This flag and the answer below are plain variables: the query thread writes them and the
    // test reads them after join(), which puts the two in order.
    bool answeredAfterRelease = false;
    eError answer = ERROR_UNKNOWN;
    std::thread query([&] {
        answer = communicator()->productGetProductName(known, name);
        answeredAfterRelease = released;
    });
    released = true;
    // Must come before the wait for the finish, since the scan needs the database to get there.
    database.unlock();
    EXPECT_EQ(listener.finished(), ERROR_NO_ERROR);
    query.join();
    EXPECT_EQ(answer, ERROR_NO_ERROR);
    EXPECT_TRUE(answeredAfterRelease);
    EXPECT_EQ(name, machine.catalogue.records[machine.facts.installed.front()].name);
}

namespace {

// Takes a product off the machine: its keys go from every place it was installed in.
void uninstall(const productdb_fixtures::GeneratedRecord& record)
{
    using zel::os::Hive;
    using zel::os::RegistryView;
    const std::string path = "Software\\Velmora\\" + record.regKey;
    // A product is installed in some of these places and not in others. The results of the
    // deletions are ignored because a key that was not there needs no deleting.
    for (const zel::os::RegKeyPath& key : {zel::os::RegKeyPath{Hive::LocalMachine, RegistryView::View64, path},
             zel::os::RegKeyPath{Hive::LocalMachine, RegistryView::View32, path},
             zel::os::RegKeyPath{Hive::CurrentUser, RegistryView::View64, path}})
        zel::os::regDeleteTree(key);
}

} // namespace

TEST_F(MachineScanTest, AScanOfOneProductKeepsTheOthersAndAScanOfAllRebuilds)
{
    completeScan();
    Engine& engine = Engine::instance();
    const std::size_t gone = machine.facts.installed[0];
    const std::size_t rescanned = machine.facts.installed[1];
    // Done after the scan on purpose: the product is gone from the registry but still in the
    // engine's database, and the rows below show which scans notice.
    uninstall(machine.catalogue.records[gone]);
    // Takes the database's mutex for each look and returns a bool, so no product pointer outlives
    // the lock.
    auto storedNow = [&](std::size_t index) {
        std::lock_guard<std::recursive_mutex> lock(engine.productDBMutex());
        return stored(upidOf(index)) != nullptr;
    };

    // The order of the rows matters. The two scans of one product leave the removed one in the
    // database, and the scan of all drops it; run earlier, that last row would make the others
    // fail.
    const struct {
        const char* what;
        std::function<eError(Listener&)> start;
        bool goneStays;
    } rows[] = {
        {"one UPID", [&](Listener& l) { return pal.startProductScan(&l, upidOf(rescanned), AfterScanNothing); }, true},
        {"one number",
            [&](Listener& l) {
                // A record can have several numbers; its first one stands for it here, as in the
                // other tests.
                return pal.startProductScan(&l, SNPID(machine.catalogue.records[rescanned].snpids.front()),
                    AfterScanResourceScan);
            },
            true},
        {"all products", [&](Listener& l) { return pal.startProductScan(&l, SNPID(0), AfterScanNothing); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Listener listener;
        ASSERT_EQ(row.start(listener), ERROR_NO_ERROR);
        ASSERT_EQ(listener.finished(), ERROR_NO_ERROR);
        // The next row starts a scan of its own, so this one must have given the lock back first.
        ASSERT_TRUE(becomesFree());
        EXPECT_EQ(storedNow(gone), row.goneStays);
        EXPECT_TRUE(storedNow(rescanned));
        std::uint64_t count = 0;
        EXPECT_EQ(communicator()->getNumInstalledProducts(count, true), ERROR_NO_ERROR);
        // With 30 installed products and F factory libraries the count is 30 + F after the first
        // two rows and 29 + F after the last. This counts on the removed product bringing no
        // factory library of its own.
        EXPECT_EQ(count, machine.facts.installed.size() + machine.facts.factoryLibraries - (row.goneStays ? 0 : 1));
    }
}

TEST_F(MachineScanTest, HandlesOfSlots14And16DriveEasyPALToTheEnginesAnswers)
{
    completeScan();
    StaticCommunicator& c = *communicator();
    Lines lines;
    EasyPAL easy(pal, lines);
    for (const std::size_t index : machine.facts.installed) {
        const auto& generated = machine.catalogue.records[index];
        SCOPED_TRACE(generated.name);
        const SNPID number(generated.snpids.front());
        // The same product is fetched by number and by UPID. Both handles must then give the same
        // answers, and EasyPAL's must match them.
        HProduct byNumber, byUpid;
        ASSERT_EQ(c.getProduct(number, byNumber, 0), ERROR_NO_ERROR);
        ASSERT_EQ(c.getProduct(upidOf(index), byUpid), ERROR_NO_ERROR);
        EXPECT_EQ(byNumber.upid, upidOf(index));
        PALProductInfo info;
        ASSERT_EQ(easy.getProductInfo(upidOf(index), info), ERROR_NO_ERROR);
        for (const HProduct& handle : {byNumber, byUpid}) {
            std::string display, company, vendor, website, internal;
            EXPECT_EQ(handle.productGetDisplayName(display), ERROR_NO_ERROR);
            EXPECT_EQ(handle.productGetCompany(company), ERROR_NO_ERROR);
            EXPECT_EQ(handle.productGetVendor(vendor), ERROR_NO_ERROR);
            EXPECT_EQ(handle.productGetWebsite(website), ERROR_NO_ERROR);
            EXPECT_EQ(info.displayName, display);
            EXPECT_EQ(info.company, company);
            // Without a vendor of its own the product is the company's.
            EXPECT_EQ(info.vendor, vendor.empty() ? company : vendor);
            EXPECT_EQ(info.website, website);
            EXPECT_EQ(company, "Velmora");
            EXPECT_EQ(handle.productGetInternalName(internal), ERROR_NO_ERROR);
            std::string easyInternal;
            EXPECT_EQ(easy.getInternalName(upidOf(index), easyInternal), ERROR_NO_ERROR);
            EXPECT_EQ(easyInternal, internal);
        }
        UPID found;
        EXPECT_EQ(easy.getUPID(number, found), ERROR_NO_ERROR);
        EXPECT_EQ(found, upidOf(index));
        EXPECT_TRUE(easy.exists(number));
        // Starts as true so that for a product that is no bundle the call has to write false.
        bool bundle = true;
        EXPECT_EQ(easy.isBundle(upidOf(index), bundle), ERROR_NO_ERROR);
        EXPECT_EQ(bundle, generated.kind == productdb_fixtures::Kind::Bundle);
    }
    // The message is built just when the check fails, so front() is not reached while the list is
    // empty.
    EXPECT_TRUE(lines.warnings.empty()) << lines.warnings.front();

    // A record that is known but not installed, by each kind of slot 14.
    const std::size_t absent = firstIndex([&](std::size_t i) { return !isInstalled(i); });
    ASSERT_LT(absent, machine.catalogue.records.size());
    const SNPID number(machine.catalogue.records[absent].snpids.front());
    // The order matters here too: kinds 0 and 1 must be asked before kind 2, because kind 2 makes
    // the record a known product and kind 1 would then find it.
    const struct {
        std::int32_t which;
        eError expected;
    } rows[] = {{0, ERROR_PRODUCT_NOT_FOUND}, {1, ERROR_PRODUCT_NOT_FOUND}, {2, ERROR_NO_ERROR}, {3, ERROR_UNKNOWN}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.which);
        // Starts with an owner and a foreign UPID, so the check below can see that a failed lookup
        // clears the owner instead of leaving the old handle in place.
        HProduct handle{&c, UPID::random()};
        EXPECT_EQ(c.getProduct(number, handle, row.which), row.expected);
        EXPECT_EQ(handle.owner, row.expected == ERROR_NO_ERROR ? &c : nullptr);
        if (row.expected == ERROR_NO_ERROR) {
            EXPECT_EQ(handle.upid, upidOf(absent));
        }
    }
    // Kind 2 made it a product that is known, not installed.
    HProduct detected;
    // The same number failed with kind 1 in the table above and succeeds now. Kind 0 still refuses
    // it, since it asks for an installed product.
    EXPECT_EQ(c.getProduct(number, detected, 1), ERROR_NO_ERROR);
    EXPECT_EQ(c.getProduct(number, detected, 0), ERROR_PRODUCT_NOT_FOUND);
    HProduct unknown;
    // No record has this number, so even kind 2 finds nothing to make a product from.
    EXPECT_EQ(c.getProduct(SNPID(SNPID::limit - 1), unknown, 2), ERROR_UNKNOWN);
}

TEST_F(MachineScanTest, ProductAnswersOfEveryKindAndTheirCodes)
{
    using productdb_fixtures::Kind;
    StaticCommunicator& c = *communicator();
    Engine& engine = Engine::instance();
    // The expected answers depend on the kind: an installed content product is no bundle and here
    // has no bundle parent.
    const std::size_t content = firstIndex([&](std::size_t i) {
        return isInstalled(i) && machine.catalogue.records[i].kind == Kind::Content;
    });
    ASSERT_LT(content, machine.catalogue.records.size());
    const auto& record = machine.catalogue.records[content];
    const UPID upid = upidOf(content);

    std::string text;
    SNPID number;
    // Like the other outputs, shared by the rows and captured by reference. It starts as true, so
    // that the "bool" row passes just if the call writes false.
    bool flag = true;
    zel::commons::VersionNumber version;
    std::int32_t value = 0;
    // One question asked in two ways. The communicator's form waits for the lock and the engine's
    // form is told not to, which is what makes a busy answer possible; answered() then judges the
    // output that the last ask left behind.
    struct Row {
        const char* what;
        std::function<eError(const UPID&)> ask; // through the communicator
        std::function<eError(const UPID&)> direct; // on the engine, without waiting
        eError expected;
        std::function<bool()> answered;
    };
    const Row rows[] = {
        {"text", [&](const UPID& u) { return c.productGetProductName(u, text); },
            [&](const UPID& u) { return engine.productGetProductName(u, text, false); }, ERROR_NO_ERROR,
            [&] { return text == record.name; }},
        {"number", [&](const UPID& u) { return c.productGetSNPID(u, number); },
            [&](const UPID& u) { return engine.productGetSNPID(u, number, false); }, ERROR_NO_ERROR,
            [&] { return number.value == record.snpids.front(); }},
        {"bool", [&](const UPID& u) { return c.productIsBundle(u, flag); },
            [&](const UPID& u) { return engine.productIsBundle(u, flag, false); }, ERROR_NO_ERROR, [&] { return !flag; }},
        {"version", [&](const UPID& u) { return c.productGetInstalledVersion(u, 4096, version); },
            [&](const UPID& u) { return engine.productGetInstalledVersion(u, 4096, version, false); }, ERROR_NO_ERROR,
            [&] { return version.toString(4) == productdb_fixtures::installedVersionText(content); }},
        {"no bundle parent", [&](const UPID& u) { return c.productGetBundleParentID(u, value); },
            [&](const UPID& u) { return engine.productGetBundleParentID(u, value, false); }, ERROR_INVALID_ARGUMENT,
            [] { return true; }},
        {"no such product-specific value", [&](const UPID& u) { return c.productGetProductSpecificValue(u, "NoSuchKey", value); },
            [&](const UPID& u) { return engine.productGetProductSpecificValue(u, "NoSuchKey", value, false); },
            ERROR_DOES_NOT_EXIST, [] { return true; }},
    };
    // The same rows run in three states of the engine: before a scan, after it, and after the
    // communicator is shut down. The questions stay the same, so the change of code comes from the
    // state.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.ask(upid), ERROR_PRODUCT_SCAN_NOT_DONE);
    }
    completeScan();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.ask(upid), row.expected);
        // Has to come right after the good question, because the next line asks into the same
        // output.
        EXPECT_TRUE(row.answered());
        EXPECT_EQ(row.ask(UPID::random()), ERROR_PRODUCT_NOT_FOUND);
        // The test takes the lock itself, so that the direct question meets it taken. The
        // communicator's form is not asked meanwhile, as it would wait for a lock that this thread
        // holds, and the lock is given back before the next row asks.
        ASSERT_TRUE(engine.productLock.lockExclusive(false));
        EXPECT_EQ(row.direct(upid), ERROR_ENGINE_BUSY);
        engine.productLock.unlockExclusive();
    }
    deinitializeCommunicator();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Without an initialized engine this answer comes ahead of the others, even for a product
        // that was found a moment ago.
        EXPECT_EQ(row.direct(upid), ERROR_NOT_INITIALIZED);
    }
}

TEST_F(MachineScanTest, FolderSettersWriteTheProductsKeysThroughTheHandles)
{
    using productdb_fixtures::Kind;
    completeScan();
    StaticCommunicator& c = *communicator();
    // Leaves out records kept in the user's hive, so the products whose folders are set have their
    // keys on the machine side.
    auto installedOf = [&](Kind kind) {
        return firstIndex([&](std::size_t i) {
            return isInstalled(i) && machine.catalogue.records[i].kind == kind && !machine.catalogue.records[i].userHive;
        });
    };
    const std::size_t application = installedOf(Kind::Application);
    const std::size_t content = installedOf(Kind::Content);
    const std::size_t absent = firstIndex([&](std::size_t i) { return !isInstalled(i); });
    // firstIndex gives the number of records for "none", so checking the largest of the three
    // checks them all.
    ASSERT_LT(std::max({application, content, absent}), machine.catalogue.records.size());
    HProduct made; // a product that is known, not installed
    // Asking by UPID makes the record a known product. The refusal in the last row is then about
    // its not being installed and not about an unknown UPID.
    ASSERT_EQ(c.getProduct(upidOf(absent), made), ERROR_NO_ERROR);

    // Has a letter outside ASCII and no backslash at its end, to show the conversion and the
    // completion that the setter applies.
    const std::wstring folder = L"D:\\Mov\u00e9d\\Studio";
    const struct {
        const char* what;
        std::size_t index;
        std::function<eError(const HProduct&)> set;
        eError expected;
        // Names the registry value the setter should have written. Null marks a row where the call
        // is refused and there is nothing to read back.
        const char* value;
    } rows[] = {
        {"install folder", application, [&](const HProduct& h) { return h.productSetInstallDir(1, folder); },
            ERROR_NO_ERROR, "InstallDir"},
        {"content folder", content, [&](const HProduct& h) { return h.productSetContentDir(folder); }, ERROR_NO_ERROR,
            "ContentDir"},
        {"target 8", application, [&](const HProduct& h) { return h.productSetInstallDir(8, folder); },
            ERROR_INVALID_ARGUMENT, nullptr},
        {"a product that is not installed", absent,
            [&](const HProduct& h) { return h.productSetInstallDir(1, folder); }, ERROR_PRODUCT_NOT_FOUND, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const HProduct handle{&c, upidOf(row.index)};
        EXPECT_EQ(row.set(handle), row.expected);
        if (row.value == nullptr)
            continue;
        ZEL::GP::RegistryKey key;
        ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(key, machine.catalogue.records[row.index].regKey, 17));
        std::string written;
        ASSERT_TRUE(key.readString(row.value, written));
        // The folder is stored as UTF-8, with the é as two bytes, and ends in a backslash that the
        // caller did not give. The literal is split before the "d" because that letter is a hex
        // digit and would be read as part of the escape.
        EXPECT_EQ(written, "D:\\Mov\xc3\xa9"
                           "d\\Studio\\");
        std::string answered;
        EXPECT_EQ(row.value == std::string("InstallDir") ? handle.productGetInstallDir(1, answered)
                                                         : handle.productGetContentDir(answered),
            ERROR_NO_ERROR);
        // The setter has to update the product in memory along with the registry, as no scan runs
        // in between.
        EXPECT_EQ(answered, written);
    }
}

namespace {

// The records a bundle names directly, in its table's order; a nested bundle's number belongs to
// no record.
std::vector<std::size_t> membersOf(const engine_machine::GeneratedMachine& machine, std::size_t bundle)
{
    // A copy, because the nested bundle is cut out of it. What remains holds just the members of
    // the outer bundle.
    std::string xml = machine.catalogue.records[bundle].xml;
    // The 9 is the length of "</Bundle>", so the closing tag goes as well.
    if (const std::size_t nested = xml.find("<Bundle>"); nested != std::string::npos)
        xml.erase(nested, xml.find("</Bundle>") + 9 - nested);
    std::vector<std::size_t> members;
    for (std::size_t at = xml.find("<Member>"); at != std::string::npos; at = xml.find("<Member>", at + 1)) {
        // The 8 is the length of "<Member>". With the tag at 100 and its closing tag at 111, the
        // text starts at 108 and is 3 characters long.
        const std::string text = xml.substr(at + 8, xml.find("</Member>", at) - at - 8);
        for (std::size_t i = 0; i < machine.catalogue.records.size(); ++i)
            if (machine.catalogue.records[i].snpids.front() == ZEL::PA::snpidFromText(text))
                members.push_back(i);
    }
    return members;
}

} // namespace

TEST_F(MachineScanTest, BundleListsAppendTheirMembersAndMakeThemKnownProducts)
{
    using productdb_fixtures::Kind;
    completeScan();
    StaticCommunicator& c = *communicator();
    Engine& engine = Engine::instance();
    // Need not be installed, as the lookup by UPID below works for known records too. A bundle
    // without direct members is passed over, since empty lists would prove little.
    const std::size_t bundle = firstIndex([&](std::size_t i) {
        return machine.catalogue.records[i].kind == Kind::Bundle && !membersOf(machine, i).empty();
    });
    ASSERT_LT(bundle, machine.catalogue.records.size());
    const std::vector<std::size_t> members = membersOf(machine, bundle);
    HProduct handle;
    ASSERT_EQ(c.getProduct(upidOf(bundle), handle), ERROR_NO_ERROR);

    // Put at the front of each list before a call; if it is still there afterwards, the call
    // appended instead of starting the list anew.
    const HProduct stale{&c, UPID::random()};
    std::vector<HProduct> listed{stale};
    ASSERT_EQ(handle.productGetBundleMembers(listed), ERROR_NO_ERROR);
    // One more than the members, for the stale handle. Fatal, because the loop reads one place
    // past each member's own index.
    ASSERT_EQ(listed.size(), members.size() + 1);
    EXPECT_EQ(listed.front().upid, stale.upid);
    for (std::size_t m = 0; m < members.size(); ++m) {
        EXPECT_EQ(listed[m + 1].upid, upidOf(members[m]));
        EXPECT_EQ(listed[m + 1].owner, &c);
        Product* product = nullptr;
        // Listing the bundle has made even members that are not installed known to the engine, so
        // this lookup finds them.
        EXPECT_EQ(engine.getDetectedProduct(upidOf(members[m]), product, false), ERROR_NO_ERROR);
    }

    std::vector<HProduct> parts{stale};
    ASSERT_EQ(c.productGetPartsOfBundle(upidOf(bundle), parts), ERROR_NO_ERROR);
    // Starts with the stale handle's UPID so that it can be compared with the whole list. The
    // installed members follow in the bundle's own order.
    std::vector<UPID> installedMembers{stale.upid}, partUpids;
    for (const std::size_t member : members)
        if (isInstalled(member))
            installedMembers.push_back(upidOf(member));
    for (const HProduct& part : parts)
        partUpids.push_back(part.upid);
    EXPECT_EQ(partUpids, installedMembers);

    // A product that is no bundle adds nothing; an unknown one answers 20 and adds nothing.
    const std::size_t plain = machine.facts.installed.front();
    ASSERT_NE(machine.catalogue.records[plain].kind, Kind::Bundle);
    std::vector<HProduct> none{stale};
    EXPECT_EQ(c.productGetBundleMembers(upidOf(plain), none), ERROR_NO_ERROR);
    EXPECT_EQ(c.productGetBundleMembers(UPID::random(), none), ERROR_PRODUCT_NOT_FOUND);
    EXPECT_EQ(c.productGetPartsOfBundle(UPID::random(), none), ERROR_PRODUCT_NOT_FOUND);
    // Three calls, one successful and two refused, and the list still holds just the stale handle.
    EXPECT_EQ(none.size(), 1u);
}

TEST_F(MachineScanTest, HostApplicationsRelevantContentAndCompatibility)
{
    using productdb_fixtures::Kind;
    StaticCommunicator& c = *communicator();
    Engine& engine = Engine::instance();
    const HProduct stale{&c, UPID::random()};
    // Emptied even when the engine refuses.
    std::vector<HProduct> hosts{stale}, relevant{stale};
    EXPECT_EQ(c.getInstalledAuthApps(3000, zel::commons::VersionNumber(), hosts), ERROR_PRODUCT_SCAN_NOT_DONE);
    EXPECT_EQ(c.getRelevantProducts(1, zel::commons::VersionNumber(), relevant, true), ERROR_PRODUCT_SCAN_NOT_DONE);
    EXPECT_TRUE(hosts.empty());
    EXPECT_TRUE(relevant.empty());
    completeScan();

    // Hosts are found by their VST64, VST or AU version: for id 0 (no host id) the installed
    // plug-ins, in UPID order; none for id 0 as the one best host.
    std::vector<UPID> plugins;
    for (const std::size_t index : machine.facts.installed)
        if (machine.catalogue.records[index].kind == Kind::Plugin)
            plugins.push_back(upidOf(index));
    ASSERT_FALSE(plugins.empty());
    // The machine lists its products by position in the catalogue, while the engine answers in
    // UPID order.
    std::sort(plugins.begin(), plugins.end());
    const auto version = zel::commons::VersionNumber::fromString;
    const struct {
        const char* minimum;
        std::vector<UPID> found;
    } ranges[] = {{"0.0.0.0", plugins}, {"2.0.0.0", plugins}, {"99.0.0.0", {}}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(range.minimum);
        // Filled again for each range, so that leftovers of an earlier call would show up in the
        // comparison.
        hosts = {stale};
        EXPECT_EQ(c.getInstalledAuthApps(0, version(range.minimum), hosts), ERROR_NO_ERROR);
        std::vector<UPID> found;
        for (const HProduct& host : hosts)
            found.push_back(host.upid);
        EXPECT_EQ(found, range.found);
    }
    Product* best = nullptr;
    EXPECT_EQ(engine.getInstalledAuthApp(0, best, version("0.0.0.0"), true), ERROR_PRODUCT_NOT_FOUND);
    EXPECT_EQ(best, nullptr);
    const std::size_t application = firstIndex([&](std::size_t i) {
        return isInstalled(i) && machine.catalogue.records[i].kind == Kind::Application;
    });
    ASSERT_LT(application, machine.catalogue.records.size());

    // The content relevant for one of an installed content product's families holds it, and only
    // installed content.
    const std::size_t content = firstIndex([&](std::size_t i) {
        return isInstalled(i) && machine.catalogue.records[i].kind == Kind::Content;
    });
    ASSERT_LT(content, machine.catalogue.records.size());
    std::vector<std::uint32_t> families;
    {
        // Needed because the product is read directly in the database and not through the
        // communicator.
        std::lock_guard<std::recursive_mutex> lock(engine.productDBMutex());
        ASSERT_TRUE(stored(upidOf(content))->relevanceFamilies(families));
    }
    ASSERT_FALSE(families.empty());
    relevant = {stale};
    EXPECT_EQ(c.getRelevantProducts(std::int32_t(families.front()), version("99.0.0.0"), relevant, true),
        ERROR_NO_ERROR);
    bool listed = false;
    for (const HProduct& product : relevant) {
        listed = listed || product.upid == upidOf(content);
        const auto index = firstIndex([&](std::size_t i) { return upidOf(i) == product.upid; });
        // Fails for a product outside the catalogue, and so for the stale handle, whose UPID is
        // random. The loop thereby also shows that the list was emptied before it was filled.
        ASSERT_LT(index, machine.catalogue.records.size());
        EXPECT_TRUE(isInstalled(index));
    }
    EXPECT_TRUE(listed);

    // No host of a content product's families is installed (their ids are the applications'
    // own), and an application has no hosts: both leave the appended list as it was.
    std::vector<HProduct> appended{stale};
    EXPECT_EQ(c.productGetInstalledAuthApps(upidOf(content), appended), ERROR_NO_ERROR);
    EXPECT_EQ(c.productGetInstalledAuthApps(upidOf(application), appended), ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(appended.size(), 1u);
    // Set to true before each question, to show that the call writes false even when it returns an
    // error.
    bool compatible = true;
    EXPECT_EQ(c.productIsCompatible(upidOf(application), 1, compatible), ERROR_INVALID_ARGUMENT);
    EXPECT_FALSE(compatible);
    compatible = true;
    EXPECT_EQ(c.productIsCompatible(upidOf(content), std::int32_t(families.front()), compatible),
        ERROR_PRODUCT_NOT_FOUND);
    EXPECT_FALSE(compatible);
}

TEST_F(MachineScanTest, LocationsAreCheckedAndAContainerAddsItsProduct)
{
    using productdb_fixtures::Kind;
    completeScan();
    StaticCommunicator& c = *communicator();
    // A product that is not installed, so that its appearance at the end can come just from adding
    // the container.
    const std::size_t content = firstIndex([&](std::size_t i) {
        return !isInstalled(i) && machine.catalogue.records[i].kind == Kind::Content;
    });
    ASSERT_LT(content, machine.catalogue.records.size());
    const auto& record = machine.catalogue.records[content];
    const std::string container = "C:\\Containers\\" + record.upid + ".zelcnt";
    ASSERT_TRUE(productdb_fixtures::writeContainer(record, "2.1.0", ZEL::GP::Path(container)));
    const SNPID own(record.snpids.front());
    // The number of another real product: well-formed, but not the one the container holds.
    const SNPID other(machine.catalogue.records[machine.facts.installed.front()].snpids.front());

    // The verdict is in the output and the call itself succeeds in each row. The rows show 0 for a
    // container that fits, 1 for one holding another product and 2 for a path that is no container
    // file; number 0 accepts whichever product is inside.
    const struct {
        const char* what;
        std::function<eError(std::int32_t&)> check;
        std::int32_t expected;
    } checks[] = {
        {"its number", [&](std::int32_t& r) { return c.checkProductLocation(own, container, r); }, 0},
        {"any number", [&](std::int32_t& r) { return c.checkProductLocation(SNPID(0), container, r); }, 0},
        {"another number", [&](std::int32_t& r) { return c.checkProductLocation(other, container, r); }, 1},
        {"its UPID", [&](std::int32_t& r) { return c.checkProductLocation(upidOf(content), container, r); }, 0},
        {"another UPID", [&](std::int32_t& r) { return c.checkProductLocation(UPID::random(), container, r); }, 1},
        {"a folder", [&](std::int32_t& r) { return c.checkProductLocation(own, "C:\\Containers\\", r); }, 2},
        {"no file", [&](std::int32_t& r) { return c.checkProductLocation(own, "C:\\Containers\\none.zelcnt", r); }, 2},
    };
    for (const auto& row : checks) {
        SCOPED_TRACE(row.what);
        // Starts at a value no row expects, so a call that forgets to write its verdict is
        // noticed.
        std::int32_t result = -1;
        EXPECT_EQ(row.check(result), ERROR_NO_ERROR);
        EXPECT_EQ(result, row.expected);
    }

    const HProduct stale{&c, UPID::random()};
    std::vector<HProduct> added{stale};
    // A folder is refused here, and the list must stay as it is, since it is counted further down.
    EXPECT_EQ(c.addProducts("C:\\Containers\\", added), ERROR_NOT_IMPLEMENTED);
    HProduct one{&c, UPID::random()};
    EXPECT_EQ(c.addProduct(other, container, one), ERROR_INVALID_ARGUMENT);
    // The handle had an owner before the call, so the refusal has to clear it.
    EXPECT_EQ(one.owner, nullptr);
    EXPECT_EQ(c.addProduct(own, container, one), ERROR_NO_ERROR);
    EXPECT_EQ(one.upid, upidOf(content));
    // The product was added a moment ago. Adding it again is no error, and it is appended behind
    // the stale handle, which makes two entries.
    EXPECT_EQ(c.addProducts(container, added), ERROR_NO_ERROR);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added.back().upid, upidOf(content));
    // The product is now installed, the container being its library.
    HProduct installed;
    EXPECT_EQ(c.getProduct(own, installed, true), ERROR_NO_ERROR);
    std::string folder;
    EXPECT_EQ(installed.productGetContentDir(folder), ERROR_NO_ERROR);
    // The container's own path serves as the content folder, with a backslash at its end as if it
    // were a directory.
    EXPECT_EQ(folder, container + "\\");
}

TEST_F(MachineScanTest, BrokenRecordsValuesBinariesAndFoldersDoNotStopTheScan)
{
    using productdb_fixtures::Kind;
    // Installed products kept in the 64-bit machine view alone, the n-th of a kind.
    auto installedOf = [&](Kind kind, std::size_t skip) {
        for (const std::size_t index : machine.facts.installed)
            if (machine.catalogue.records[index].kind == kind && !machine.catalogue.records[index].userHive && index % 10 != 5 && skip-- == 0)
                return index;
        return machine.catalogue.records.size();
    };
    // Translates a Windows path of the generated machine to the place where the test keeps it. A
    // path without a translation becomes an empty text.
    auto hostOf = [](const std::string& windows) { return zel::os::toHostPath(windows).value_or(""); };
    auto base = [](std::size_t index) { return "gen" + std::to_string(index); };
    // Without a readable record or a folder value there is no product; a folder value that names
    // nothing readable still makes one, with no version.
    const struct {
        const char* what;
        std::size_t index;
        std::function<void(std::size_t)> breakIt;
        bool stays;
    } rows[] = {
        {"its product-info file cut off", installedOf(Kind::Content, 0),
            [&](std::size_t index) {
                // The files are recognized by their position in the catalogue followed by a space,
                // at the very start of the name. The space keeps 3 from matching "30 " and the
                // anchored search keeps it from matching "13 ".
                for (const auto& entry : std::filesystem::directory_iterator(hostOf(machine.infoFolder)))
                    if (entry.path().filename().string().rfind(std::to_string(index) + " ", 0) == 0)
                        std::ofstream(entry.path(), std::ios::trunc) << "<?xml version=\"1.0\"?><ProductHints><Product><UPID>";
            },
            false},
        {"its folder a number", installedOf(Kind::Application, 0),
            [&](std::size_t index) {
                const zel::os::RegKeyPath key{zel::os::Hive::LocalMachine, zel::os::RegistryView::View64,
                    "Software\\Velmora\\" + machine.catalogue.records[index].regKey};
                // A number where a text is expected: the value exists but cannot be read as a
                // folder.
                ASSERT_EQ(zel::os::regSetValue(key, "InstallDir", {zel::os::RegType::Dword, {1, 0, 0, 0}}), 0);
            },
            false},
        {"its binaries without a version", installedOf(Kind::Plugin, 0),
            [&](std::size_t index) {
                // The plug-in has a binary for each of three formats, and all three are cut to 64
                // bytes. The files are still there, but a single whole one would be enough to give
                // the product a version.
                ZEL::GP::Path common;
                common.commonProgramFiles(false);
                for (const std::string& binary :
                    {"C:\\Plugins\\VST\\" + base(index) + "\\" + base(index) + ".dll",
                        "C:\\Plugins\\VST64\\" + base(index) + "\\" + base(index) + "_x64.dll",
                        common.getDirectory() + "Avid\\Audio\\Plug-Ins\\" + base(index) + "_aax.aaxplugin\\Contents\\x64\\" + base(index) + "_aax.aaxplugin"})
                    std::filesystem::resize_file(hostOf(binary), 64);
            },
            true},
        {"its folder gone", installedOf(Kind::Application, 1),
            [&](std::size_t index) { std::filesystem::remove_all(hostOf("C:\\Apps\\app" + std::to_string(index))); },
            true},
    };
    // Maps a damaged record to whether its product should still be found. The rows must use
    // different records, or a later one would overwrite an earlier one; hence the second
    // application for the missing folder.
    std::map<std::size_t, bool> broken;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_LT(row.index, machine.catalogue.records.size());
        // The damage is done before the first scan of this test, so the engine has no earlier
        // knowledge of the product to fall back on.
        row.breakIt(row.index);
        broken[row.index] = row.stays;
    }

    Listener listener;
    ASSERT_EQ(startCompleteScan(listener), ERROR_NO_ERROR);
    ASSERT_EQ(listener.finished(), ERROR_NO_ERROR);
    ASSERT_TRUE(becomesFree());
    Engine& engine = Engine::instance();
    // Held to the end of the test, because the products are read directly all through the loop.
    std::lock_guard<std::recursive_mutex> lock(engine.productDBMutex());
    for (const std::size_t index : machine.facts.installed) {
        SCOPED_TRACE(machine.catalogue.records[index].name);
        const Product* product = stored(upidOf(index));
        const auto found = broken.find(index);
        if (found != broken.end() && !found->second) {
            EXPECT_EQ(product, nullptr);
            // There is no product to look at further, and its absence was the expectation. The
            // undamaged products around it are still checked, which is what shows that the scan
            // went on.
            continue;
        }
        ASSERT_NE(product, nullptr);
        EXPECT_EQ(product->installState, Product::Installed);
        if (found == broken.end())
            continue;
        // A product that stays in spite of its damage must have no version for any of these
        // targets, rather than an old or partial one.
        for (const std::int32_t target : {1, 2, 4, 64})
            EXPECT_TRUE(product->getInstalledVersion(target).isNull()) << target;
    }
}

TEST_F(MachineScanTest, APictureIsCopiedOutOfTheImageCacheAndAMissingOneAnswers18)
{
    StaticCommunicator& c = *communicator();
    const std::size_t index = firstIndex([&](std::size_t i) { return isInstalled(i) && i % 9 != 4; });
    ASSERT_LT(index, machine.catalogue.records.size());
    // The record names "icons\gen<index>.png", found below the engine's icons folder.
    gptest::PngImage image;
    // One row of seven pixels with four bytes each. All bytes are 0x80, so the picture is half
    // transparent and has a width that differs from the caller's picture below.
    image.width = 7;
    image.rows.assign(7 * 4, 0x80);
    const std::vector<std::uint8_t> png = gptest::writePng(image);
    ZEL::GP::Path icons;
    ASSERT_TRUE(Engine::instance().getPath(2, icons));
    // The first "icons" is the engine's folder and the second belongs to the name in the record.
    const std::string file =
        zel::os::toHostPath(icons.getDirectory() + "icons\\icons\\gen" + std::to_string(index) + ".png").value_or("");
    // Opening a file for writing does not create its folders, so they have to be there first. The
    // stream is a temporary and is closed at the end of its statement, which leaves the file
    // complete for the scan.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    ZEL::UIA::Picture picture;
    // Two pixels wide, so that an untouched picture can be told from the icon's seven.
    ASSERT_TRUE(picture.resize(2, 2));
    EXPECT_EQ(c.productGetImage(upidOf(index), 0, picture), ERROR_PRODUCT_SCAN_NOT_DONE);
    completeScan();
    // The rows that fail come first, because they expect the picture to be still two pixels wide.
    // After the first success it is seven wide, and a later failing row would take that for a
    // change.
    const struct {
        const char* what;
        UPID upid;
        std::int32_t kind;
        eError expected;
    } rows[] = {
        {"a logo the record does not name", upidOf(index), 2, ERROR_DOES_NOT_EXIST},
        {"a kind of picture that does not exist", upidOf(index), 3, ERROR_DOES_NOT_EXIST},
        {"a negative kind", upidOf(index), -1, ERROR_DOES_NOT_EXIST},
        {"an unknown product", UPID::random(), 0, ERROR_PRODUCT_NOT_FOUND},
        {"its icon", upidOf(index), 0, ERROR_NO_ERROR},
        {"its icon again, from the cache", upidOf(index), 0, ERROR_NO_ERROR},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(c.productGetImage(row.upid, row.kind, picture), row.expected);
        // The caller's picture changes only with an answer.
        EXPECT_EQ(picture.width(), row.expected == ERROR_NO_ERROR ? 7u : 2u);
        if (row.expected == ERROR_NO_ERROR) {
            EXPECT_TRUE(picture.transparent());
            ASSERT_NE(picture.pixels(), nullptr);
            // The fourth byte of the first pixel. It must still be 0x80, so the transparency has
            // survived the way through the file and the image cache.
            EXPECT_EQ(picture.pixels()[3], 0x80);
        }
    }
}
