/*
 * Gives a test an engine database, a resource manager on top of it and an open engine log, all on
 * the test's own system root. SetUp() opens the log, then the database, then the manager, after
 * the base fixture is up; TearDown() undoes them in reverse before the base takes the engine down.
 * The log helpers read the file again at each call, so they see lines written since the last one.
 */
#pragma once

#include "EngineFixture.h"

#include "engine/ResourceManager.h"

#include <productdb/statedb/EngineDB.h>

#include <oslayer/Files.h>
#include <support/StoragePaths.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace resource_test {

// A resource manager over a fresh engine database, with the engine log open at level 8 so that a
// test can read what was logged.
class ResourceTest : public engine_test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(ZEL::PX3::engineLogStream().open(zel::test::filePath(kLog), 8, "log\n\n"));
        ASSERT_TRUE(zel::os::createFolderPath("C:\\State"));
        engineDB = std::make_shared<ZEL::PX3::EngineDB>("C:\\State\\pal.db");
        ASSERT_TRUE(engineDB->isOpen());
        manager = std::make_shared<ZEL::PX3::ResourceManager>(engineDB, std::string(), ZEL::PX3::Engine::instance());
    }
    void TearDown() override
    {
        // Read while the log is still open, and only for a failed test when the environment asks
        // for it.
        if (HasFailure() && std::getenv("RESOURCE_TEST_LOG"))
            for (const std::string& line : loggedLines())
                std::fprintf(stderr, "%s\n", line.c_str());
        manager.reset();
        engineDB.reset();
        ZEL::PX3::engineLogStream().close("");
        EngineTest::TearDown();
    }

    std::vector<std::string> loggedLines() { return logLines(kLog); }
    bool logged(const std::string& text)
    {
        for (const std::string& line : loggedLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::size_t loggedCount(const std::string& text)
    {
        std::size_t count = 0;
        // A line counts once however often it holds the text.
        for (const std::string& line : loggedLines())
            count += line.find(text) != std::string::npos;
        return count;
    }

    static constexpr const char* kLog = "C:\\Logs\\px3.log";
    std::shared_ptr<ZEL::PX3::EngineDB> engineDB;
    std::shared_ptr<ZEL::PX3::ResourceManager> manager;
};

} // namespace resource_test
