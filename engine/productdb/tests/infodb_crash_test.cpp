// A store killed at any moment leaves only whole product-info files under real names.
#include "support/InfoDbFixture.h"

#include <gtest/gtest.h>

#include <oslayer/HostPath.h>

#include <csignal>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace ZEL::PX3;
using productdb_test::enginePath;
using productdb_test::fileIn;

namespace {

using InfoCrash = productdb_test::StartedLibrary;

TEST_F(InfoCrash, AKilledStoreLeavesWholeFilesAndTouchesNoOther)
{
    // Both files are in place before the first probe starts and share one text, so a store that
    // overwrote or cut short an existing name would show as a difference after the last round.
    const ZEL::GP::Path shared = enginePath(2);
    const std::string before = productdb_test::hints(productdb_test::product("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", "Before"));
    productdb_test::writeFile(fileIn(shared, "Before.xml"), before);
    productdb_test::writeFile(fileIn(shared, "Big.xml"), before);

    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        pid_t child = 0;
        char* argv[] = {const_cast<char*>(PRODUCTDB_STORE_PROBE), nullptr};
        ASSERT_EQ(posix_spawn(&child, PRODUCTDB_STORE_PROBE, nullptr, nullptr, argv, environ), 0);
        // The remainder lies between 0 and 59, so the kill comes 20 to 79 ms after the start. The
        // fixed seed gives the same row of delays in each run, while the moment the probe has
        // reached still varies with the machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 60));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting for the killed child reaps it and makes sure it has stopped before the next
        // probe starts, so two probes never work in the folder together.
        waitpid(child, &status, 0);
    }

    EXPECT_EQ(productdb_test::readFile(fileIn(shared, "Before.xml")), before);
    EXPECT_EQ(productdb_test::readFile(fileIn(shared, "Big.xml")), before);
    productdb_test::RecordingInfoDB db;
    std::size_t files = 0;
    auto listing = zel::os::DirectoryListing::open(shared.getDirectory());
    zel::os::FindEntry entry;
    while (listing->next(entry)) {
        // The length test comes first because size() - 4 would wrap round for a shorter name.
        // Names starting with a dot are passed over, so an unfinished hidden file left by a kill
        // is not held to be a broken product file.
        if (entry.name.size() < 4 || entry.name.compare(entry.name.size() - 4, 4, ".xml") != 0 || entry.name[0] == '.')
            continue;
        ++files;
        // A new database for each file makes the size of 1 speak for that file alone; in a shared
        // one, records with equal UPIDs would merge and hide a file that gave nothing.
        ProductInfoDB one(Engine::instance());
        EXPECT_TRUE(one.readProductInfo(fileIn(shared, entry.name), 0)) << entry.name;
        EXPECT_EQ(one.size(), 1u) << entry.name;
    }
    // Two of the counted files were written by the test itself, so a third proves that at least
    // one probe got as far as a real name before its kill.
    EXPECT_GT(files, 2u); // some stores finished
    EXPECT_TRUE(db.loadProductInfosFromDirectory(shared, 0));
    EXPECT_FALSE(db.logged("could not open info xml file!"));
    EXPECT_FALSE(db.logged("Could not read product info data"));
}

} // namespace
