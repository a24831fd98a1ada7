/*
 * Runs complete scans on a generated machine and checks that the resource scans that follow copy
 * the resource sets of new and updated products into the common folder. The fixture writes the
 * machine first, and a watcher on the operation manager then tells the tests when a resource scan
 * has ended. The results are read from three places: the copied files, the engine's database and
 * the log. Log lines and ended scans add up over a test, so a second scan is judged by the running
 * totals.
 */
#include "EngineFixture.h"

#include "engine/OperationManager.h"
#include "engine/ResourceManager.h"

#include <CatalogueFiles.h>
#include <CatalogueInstallation.h>
#include <CatalogueResources.h>

#include <productdb/statedb/EngineDB.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

using namespace ZEL::PX3;
using namespace ZEL::PA;
using engine_test::EngineTest;
using zel::test::hostOf;

namespace {

// Hears the operation manager: counts the resource scans that came to their end.
struct ResourceScanWatcher : OperationManager::Client {
    void onOperation2Message(const tOperationInfo& info, std::int32_t message, std::int32_t value,
        const std::shared_ptr<MessageData>&) override
    {
        // Kind 7 is the resource scan, and message 0 with value 0 is its return to idle. Other
        // operations and the states in between are not counted.
        if (info.kind != 7 || message != 0 || value != 0)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        ++ended;
        changed.notify_all();
    }
    bool waitFor(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The count runs from the start of the test, so a test waits for 2 after its second scan,
        // not for 1 again. False means that 30 seconds passed first.
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return ended >= count; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    int ended = 0;
};

// A generated machine: 80 installed products, half of them unknown to pal.db and a tenth older
// there, with the resource sets of the fixture.
class GeneratedMachine : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        setUserDword("LogLevel", 8);
        Engine& engine = Engine::instance();
        ZEL::GP::Path infoFolder, palDb;
        ASSERT_TRUE(engine.getPath(2, infoFolder));
        ASSERT_TRUE(engine.getPath(7, palDb));
        palDb.setFileName("pal.db");
        catalogue = productdb_fixtures::generateCatalogue({20261227, 100});
        productdb_fixtures::writeRecordFiles(catalogue, infoFolder);
        // Of the 100 records 80 are installed and 40 of these get a row, 8 of them with an older
        // version. That leaves 40 new, 8 updated and 32 unchanged products.
        installation = productdb_fixtures::installCatalogue(catalogue, 80, palDb.fullText, 40, 8);
        resources = productdb_fixtures::installResources(catalogue, installation, palDb.fullText);
        // Without seeded rows and containers the tests would pass without trying those cases.
        ASSERT_GT(resources.seededRows, 0u);
        ASSERT_GT(resources.containers, 0u);
        ASSERT_EQ(initializeCommunicator(), ERROR_NO_ERROR);
        ASSERT_TRUE(OperationManager::instance().addClient(&watcher));
        common = engine.resourceManager()->commonFolder();
        ZEL::GP::Path log;
        engine.getPath(6, log);
        logPath = log.getDirectory() + "px3.log";
    }
    void TearDown() override
    {
        // The watcher leaves first, so it hears nothing of the aborts that follow.
        OperationManager::instance().removeClient(&watcher);
        Engine::instance().abortAllOperations(true);
        EngineTest::TearDown();
    }

    // New (no pal.db row) or updated (an older row): what the resource scan looks at.
    bool rescanned(std::size_t record) const
    {
        // The place in the installed list decides: the first palLower products have older rows,
        // and those from palRows on have none. With 8 and 40, places 3 and 40 are rescanned and
        // place 20 is not. A record that is not installed gives false.
        for (std::size_t n = 0; n < installation.installed.size(); ++n)
            if (installation.installed[n] == record)
                return n < installation.palLower || n >= installation.palRows;
        return false;
    }
    std::string setFolder(const productdb_fixtures::GeneratedResourceSet& set) const
    {
        // The result is used as a prefix: callers append the file name directly.
        return common + set.type + "\\" + resourceFolderPath({{}, set.vendor, set.product, set.type});
    }
    std::size_t loggedCount(const std::string& text)
    {
        // Reads the whole log on each call and counts matching lines, so the result covers earlier
        // scans of the test too.
        std::size_t count = 0;
        for (const std::string& line : logLines(logPath))
            count += line.find(text) != std::string::npos;
        return count;
    }

    productdb_fixtures::Catalogue catalogue;
    productdb_fixtures::InstallationFacts installation;
    productdb_fixtures::ResourceFacts resources;
    ResourceScanWatcher watcher;
    std::string common;
    std::string logPath;
};

} // namespace

TEST_F(GeneratedMachine, ACompleteScanCollectsTheResourcesOfNewAndUpdatedProducts)
{
    Engine& engine = Engine::instance();
    std::uint32_t id = 0;
    ASSERT_EQ(engine.startCompleteScan(nullptr, id, true), ERROR_NO_ERROR);
    ASSERT_TRUE(watcher.waitFor(1));

    std::size_t copied = 0;
    EngineDB& db = *engine.engineDB();
    for (const auto& set : resources.sets) {
        SCOPED_TRACE(set.product + " " + set.type);
        // A seeded set is already known to "pal.db", so it is not copied even when its product is
        // rescanned.
        const bool expected = rescanned(set.record) && !set.seeded;
        const std::string folder = setFolder(set);
        EXPECT_EQ(std::filesystem::exists(hostOf(folder + safeFolderName(set.product) + ".meta")), expected);
        if (expected) {
            ++copied;
            EXPECT_TRUE(std::filesystem::exists(hostOf(set.inContainer ? folder + "table1.db" : folder + "logo.png")));
            // The recursive walk counts folders as well as files. A set of 3 files gives 4 entries
            // from a container and 5 otherwise, because of the "large" folder.
            EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(hostOf(folder)),
                          std::filesystem::recursive_directory_iterator()),
                std::ptrdiff_t(set.inContainer ? set.files + 1 : set.files + 2)); // files, the meta, "large"
        }
        const ResourceDescriptor descriptor{zel::commons::VersionNumber::fromString(set.version), set.vendor, set.product,
            set.type};
        EXPECT_EQ(db.isResourceUpToDate(descriptor), expected || set.seeded);
    }
    EXPECT_GT(copied, 0u);
    EXPECT_EQ(loggedCount("ResourceManager::updateResources : updating"), copied);
    // Every rescanned product's version is recorded, so the next scan finds nothing new.
    for (const std::size_t record : installation.installed) {
        zel::commons::VersionNumber version;
        EXPECT_EQ(db.getInstalledVersion(zel::commons::UPID::fromString(catalogue.records[record].upid), version), 0);
    }

    ASSERT_EQ(engine.startCompleteScan(nullptr, id, true), ERROR_NO_ERROR);
    ASSERT_TRUE(watcher.waitFor(2));
    // Exactly one such line may exist: the second scan writes it, and the first, which had work to
    // do, must not. The unchanged number of updates below shows that nothing was copied again.
    EXPECT_EQ(loggedCount("ProductResourceScan::ProductResourceScan : 0 products need rescan"), 1u);
    EXPECT_EQ(loggedCount("ResourceManager::updateResources : updating"), copied);
}

TEST_F(GeneratedMachine, AScanThatReplacesTheProductsWhileTheResourceScanRuns)
{
    Engine& engine = Engine::instance();
    std::uint32_t id = 0;
    ASSERT_EQ(engine.startCompleteScan(nullptr, id, true), ERROR_NO_ERROR);
    // The resource scan works on copies: the next scan destroys every product it was made from.
    ASSERT_EQ(engine.startCompleteScan(nullptr, id, true), ERROR_NO_ERROR);
    // Both complete scans lead to a resource scan, and both must end before the files are checked.
    ASSERT_TRUE(watcher.waitFor(2));
    for (const auto& set : resources.sets) {
        if (rescanned(set.record) && !set.seeded) {
            EXPECT_TRUE(std::filesystem::exists(hostOf(setFolder(set) + safeFolderName(set.product) + ".meta"))) << set.product;
        }
    }
}
