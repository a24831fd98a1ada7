// A writer of the engine state database killed at any moment leaves a sound file holding every
// version it reported as written.
#include "productdb/statedb/EngineDB.h"

#include <oslayer/HostPath.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

TEST(EngineDBCrash, KilledWritersLoseNothingTheyReported)
{
    std::filesystem::create_directories(std::string(std::getenv("ZEL_SYSTEM_ROOT")) + "/drives/C/Data");
    const std::string path = "C:\\Data\\pal.db";
    std::map<int, int> reported; // product index -> round of its last reported write
    std::mt19937 random(5);
    for (int round = 1; round <= 5; ++round) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string start = std::to_string(round * 100);
        char* argv[] = {const_cast<char*>(PRODUCTDB_STATEDB_PROBE), const_cast<char*>(path.c_str()),
            const_cast<char*>(start.c_str()), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, PRODUCTDB_STATEDB_PROBE, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // The kill comes at a random moment after the writer's first report: on a loaded machine
        // a fixed time alone could end it before it wrote anything at all.
        std::string text;
        char buffer[4096];
        pollfd first{out[0], POLLIN, 0};
        if (poll(&first, 1, 30000) == 1) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0)
                text.append(buffer, static_cast<std::size_t>(n));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 200));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        close(out[0]);
        std::istringstream lines(text);
        int index = 0, written = 0;
        while (lines >> index >> written)
            reported[index] = written;
    }
    ASSERT_FALSE(reported.empty());

    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open(zel::os::toHostPath(path).value_or("").c_str(), &plain), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(plain, "PRAGMA integrity_check;", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(plain);

    ZEL::PX3::EngineDB db(path);
    for (const auto& [index, round] : reported) {
        char upid[40];
        std::snprintf(upid, sizeof upid, "00000000-0000-0000-0000-%012x", index);
        zel::commons::VersionNumber version;
        ASSERT_EQ(db.getInstalledVersion(zel::commons::UPID::fromString(upid), version), ZEL::PA::ERROR_NO_ERROR) << index;
        EXPECT_EQ(version.minor, static_cast<std::uint32_t>(index));
        EXPECT_GE(version.major, static_cast<std::uint32_t>(round)) << index; // the reported one, or a later one
    }
}

} // namespace
