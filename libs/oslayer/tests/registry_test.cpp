/*
 * Runs the registry calls against the store, the SQLite file registry.db under the system root. A
 * key has to be created before a value can be set in it, so the tests start with regCreateKey and
 * then set, query, enumerate or delete by key path. Some go behind the calls and move, overwrite
 * or lock the store itself, to see that the calls report its state instead of hiding it. The last
 * test starts two writer processes on the same key.
 */
#include "oslayer/Registry.h"
#include "oslayer/SystemRoot.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; the last test passes it on so that the writer
// processes run in the same environment as this one.
extern char** environ;

using namespace zel::os;

namespace {

RegKeyPath hkcu(const std::string& path) { return {Hive::CurrentUser, RegistryView::View64, path}; }
RegKeyPath hklm(const std::string& path, RegistryView view = RegistryView::View64)
{
    return {Hive::LocalMachine, view, path};
}

} // namespace

TEST(Registry, EveryValueTypeSurvivesReopen)
{
    struct Case {
        const char* name;
        RegValue value;
    };
    // The binary value starts and ends with a zero byte, so its length must be stored with it:
    // read as a C string it would be empty. The empty binary value must come back as a value with
    // no data, not as a missing one.
    const std::vector<Case> cases = {
        {"dword", {RegType::Dword, regDwordBytes(0xDEADBEEF)}},
        {"qword", {RegType::Qword, regQwordBytes(0x0123456789ABCDEFull)}},
        {"string", {RegType::String, regStringBytes("Grüße \xF0\x9F\x8E\xB9")}},
        {"expand", {RegType::ExpandString, regStringBytes("%ProgramFiles%\\Velmora")}},
        {"multi", {RegType::MultiString, regMultiStringBytes({"one", "two", "drei"})}},
        {"binary", {RegType::Binary, {0, 1, 2, 255, 0}}},
        {"empty binary", {RegType::Binary, {}}},
        {"", {RegType::String, regStringBytes("default value")}},
    };
    const auto key = hkcu("Software\\Velmora\\Types");
    ASSERT_EQ(regCreateKey(key), RegError::Success);
    for (const Case& c : cases)
        ASSERT_EQ(regSetValue(key, c.name, c.value), RegError::Success) << c.name;

    // A fresh system root path string forces nothing; reopen by moving the root away and back.
    const std::string root = systemRoot();
    const std::string moved = root + ".moved";
    ASSERT_EQ(::rename(root.c_str(), moved.c_str()), 0);
    RegValue probe;
    EXPECT_EQ(regQueryValue(key, "dword", probe), RegError::FileNotFound); // the store is gone: empty machine
    // rename can't put a folder in place of one that isn't empty, so whatever the query left at
    // the old path goes first.
    zel::test::removeTree(root);
    ASSERT_EQ(::rename(moved.c_str(), root.c_str()), 0);

    for (const Case& c : cases) {
        RegValue read;
        ASSERT_EQ(regQueryValue(key, c.name, read), RegError::Success) << c.name;
        EXPECT_EQ(read.type, c.value.type) << c.name;
        EXPECT_EQ(read.data, c.value.data) << c.name;
    }
    RegValue text;
    ASSERT_EQ(regQueryValue(key, "multi", text), RegError::Success);
    // The raw bytes were compared above; this checks that the decoding helpers undo the encoding
    // ones.
    EXPECT_EQ(regMultiStringFromBytes(text.data), (std::vector<std::string>{"one", "two", "drei"}));
    ASSERT_EQ(regQueryValue(key, "string", text), RegError::Success);
    EXPECT_EQ(regStringFromBytes(text.data), "Grüße \xF0\x9F\x8E\xB9");
}

TEST(Registry, NamesCompareWithoutCaseAndKeepTheirFirstSpelling)
{
    ASSERT_EQ(regCreateKey(hkcu("Software\\Velmora\\Orvane")), RegError::Success);
    bool created = true;
    ASSERT_EQ(regCreateKey(hkcu("SOFTWARE\\velmora\\ORVANE"), &created), RegError::Success);
    EXPECT_FALSE(created);
    // Two spellings of the name set one value: it ends up with the first spelling, "Level", and
    // the last data, 4.
    ASSERT_EQ(regSetValue(hkcu("software\\VELMORA\\orvane"), "Level", {RegType::Dword, regDwordBytes(3)}), 0);
    ASSERT_EQ(regSetValue(hkcu("Software\\Velmora\\Orvane"), "LEVEL", {RegType::Dword, regDwordBytes(4)}), 0);

    std::vector<std::pair<std::string, RegValue>> values;
    // A backslash before or after the path changes nothing.
    ASSERT_EQ(regEnumValues(hkcu("\\Software\\Velmora\\Orvane\\"), values), RegError::Success);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, "Level");
    EXPECT_EQ(values[0].second.data, regDwordBytes(4));

    std::vector<std::string> subkeys;
    ASSERT_EQ(regEnumSubkeys(hkcu("software"), subkeys), RegError::Success);
    EXPECT_EQ(subkeys, std::vector<std::string>{"Velmora"});
}

TEST(Registry, SubkeysAndValuesEnumerateByName)
{
    // One call creates the whole chain of keys. The listing below must still show direct children
    // only, so "Deeper" is absent from it.
    for (const char* name : {"beta", "Alpha", "gamma", "Delta"})
        ASSERT_EQ(regCreateKey(hkcu(std::string("Software\\List\\") + name + "\\Deeper")), 0);
    std::vector<std::string> subkeys;
    ASSERT_EQ(regEnumSubkeys(hkcu("Software\\List"), subkeys), 0);
    // The order ignores case. By byte value the capitals would come first: Alpha, Delta, beta,
    // gamma.
    EXPECT_EQ(subkeys, (std::vector<std::string>{"Alpha", "beta", "Delta", "gamma"}));
}

TEST(Registry, MissingKeysAndValuesAreNotFound)
{
    RegValue value;
    EXPECT_EQ(regKeyExists(hkcu("Software\\Nothing")), RegError::FileNotFound);
    EXPECT_EQ(regQueryValue(hkcu("Software\\Nothing"), "x", value), RegError::FileNotFound);
    // Setting a value never creates its key; only regCreateKey does.
    EXPECT_EQ(regSetValue(hkcu("Software\\Nothing"), "x", {RegType::Dword, regDwordBytes(1)}), RegError::FileNotFound);
    ASSERT_EQ(regCreateKey(hkcu("Software\\Something")), 0);
    EXPECT_EQ(regQueryValue(hkcu("Software\\Something"), "x", value), RegError::FileNotFound);
    EXPECT_EQ(regDeleteValue(hkcu("Software\\Something"), "x"), RegError::FileNotFound);
    EXPECT_EQ(regKeyExists(hkcu("")), RegError::Success); // the hive's root
}

TEST(Registry, DeleteKeyRefusesSubkeysDeleteTreeTakesAll)
{
    ASSERT_EQ(regCreateKey(hkcu("Software\\Tree\\Child\\Grandchild")), 0);
    ASSERT_EQ(regCreateKey(hkcu("Software\\Tree_Sibling")), 0); // "_" must not match as a wildcard
    ASSERT_EQ(regSetValue(hkcu("Software\\Tree\\Child"), "v", {RegType::Dword, regDwordBytes(1)}), 0);
    // Child still exists, so the key is refused and nothing below it may be lost. Grandchild has
    // no subkeys and can go on the next line.
    EXPECT_EQ(regDeleteKey(hkcu("Software\\Tree")), RegError::AccessDenied);
    EXPECT_EQ(regDeleteKey(hkcu("Software\\Tree\\Child\\Grandchild")), RegError::Success);
    EXPECT_EQ(regDeleteTree(hkcu("Software\\Tree")), RegError::Success);
    EXPECT_EQ(regKeyExists(hkcu("Software\\Tree\\Child")), RegError::FileNotFound);
    EXPECT_EQ(regKeyExists(hkcu("Software\\Tree_Sibling")), RegError::Success);
    // Re-creating the key finds none of the old values.
    ASSERT_EQ(regCreateKey(hkcu("Software\\Tree\\Child")), 0);
    RegValue value;
    // Values have to go along with their key, or they would come back to life as soon as a key of
    // the same path is created.
    EXPECT_EQ(regQueryValue(hkcu("Software\\Tree\\Child"), "v", value), RegError::FileNotFound);
}

TEST(Registry, ThirtyTwoBitViewOfMachineSoftwareIsKeptApart)
{
    const RegValue v64{RegType::String, regStringBytes("64")};
    const RegValue v32{RegType::String, regStringBytes("32")};
    ASSERT_EQ(regCreateKey(hklm("SOFTWARE\\Velmora")), 0);
    ASSERT_EQ(regCreateKey(hklm("SOFTWARE\\Velmora", RegistryView::View32)), 0);
    ASSERT_EQ(regSetValue(hklm("SOFTWARE\\Velmora"), "Bits", v64), 0);
    // The 32-bit value is written last: if both views shared one key, the first read below would
    // give "32" instead of "64".
    ASSERT_EQ(regSetValue(hklm("SOFTWARE\\Velmora", RegistryView::View32), "Bits", v32), 0);

    RegValue read;
    ASSERT_EQ(regQueryValue(hklm("SOFTWARE\\Velmora"), "Bits", read), 0);
    EXPECT_EQ(read.data, v64.data);
    ASSERT_EQ(regQueryValue(hklm("SOFTWARE\\Velmora", RegistryView::View32), "Bits", read), 0);
    EXPECT_EQ(read.data, v32.data);
    // The 64-bit view sees the 32-bit one where Windows keeps it.
    ASSERT_EQ(regQueryValue(hklm("SOFTWARE\\WOW6432Node\\Velmora"), "Bits", read), 0);
    EXPECT_EQ(read.data, v32.data);
    // Outside SOFTWARE both views are one; HKCU has no views.
    ASSERT_EQ(regCreateKey(hklm("SYSTEM\\Shared", RegistryView::View32)), 0);
    EXPECT_EQ(regKeyExists(hklm("SYSTEM\\Shared")), 0);
    ASSERT_EQ(regCreateKey({Hive::CurrentUser, RegistryView::View32, "Software\\Mine"}), 0);
    EXPECT_EQ(regKeyExists(hkcu("Software\\Mine")), 0);
}

TEST(Registry, CorruptStoreIsReportedNeverEmptied)
{
    const std::string store = systemRootPath("registry.db");
    // Text in place of a database: SQLite finds no valid header in it. Even regCreateKey, which
    // would start a store where there is none, must leave these bytes as they are, and the last
    // line compares them all.
    ASSERT_TRUE(zel::test::writeFile(store, std::string(8192, 'x')));
    RegValue value;
    EXPECT_EQ(regKeyExists(hkcu("Software")), RegError::BadDatabase);
    EXPECT_EQ(regCreateKey(hkcu("Software\\New")), RegError::BadDatabase);
    EXPECT_NE(lastRegistryError().find("registry.db"), std::string::npos) << lastRegistryError();
    EXPECT_EQ(zel::test::readFile(store), std::string(8192, 'x'));
}

TEST(Registry, StoreLockedByAnotherWriterIsReportedBusy)
{
    ASSERT_EQ(regCreateKey(hkcu("Software\\Locked")), 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(systemRootPath("registry.db").c_str(), &other), SQLITE_OK);
    // An exclusive transaction takes the lock at once, without writing anything, so the store
    // stays locked until the rollback.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    // The write waits out the busy time-out, then says why instead of hanging or losing the value.
    EXPECT_EQ(regSetValue(hkcu("Software\\Locked"), "v", {RegType::Dword, regDwordBytes(1)}), RegError::Busy);
    EXPECT_NE(lastRegistryError().find("locked"), std::string::npos) << lastRegistryError();

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The same write goes through once the lock is gone, so the time-out left nothing broken
    // behind.
    EXPECT_EQ(regSetValue(hkcu("Software\\Locked"), "v", {RegType::Dword, regDwordBytes(1)}), 0);
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing)
{
    // The prefixes keep the names apart, a0 to a999 and b0 to b999. No write can replace another,
    // so any lost one shows as fewer than 2000 values.
    const int perProcess = 1000;
    std::vector<pid_t> children;
    for (const char* prefix : {"a", "b"}) {
        const std::string count = std::to_string(perProcess);
        // posix_spawn takes pointers to non-const char but doesn't change the strings; the casts
        // only satisfy its signature.
        char* argv[] = {const_cast<char*>(REGISTRY_WRITER), const_cast<char*>(prefix), const_cast<char*>(count.c_str()),
            nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, REGISTRY_WRITER, nullptr, nullptr, argv, environ), 0);
        children.push_back(pid);
    }
    // Waiting starts only after both processes are running; waiting inside the loop above would
    // run them one after the other.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The exit status means something only if the process ended by itself and not by a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    std::vector<std::pair<std::string, RegValue>> values;
    ASSERT_EQ(regEnumValues(hkcu("Software\\Stress"), values), 0);
    EXPECT_EQ(values.size(), 2u * perProcess);
}
