/*
 * Tests ZIP handling at two levels. UnzipUtility writes entries below a folder that already
 * exists; ScopedInstallerArtifactImplWin picks its own folder in the temp folder, extracts there,
 * looks for the setup program and removes the folder when it is destroyed. Archives come from
 * writeZip, and results are checked on the host side of drive C:. Clean-up and its report happen
 * in the destructor, so the tests that check them keep the artifact in a block and look after it.
 */
#include "Fixtures.h"
#include "gp/UnzipUtility.h"
#include "installer/Exception.h"
#include "installer/util/ScopedInstallerArtifactImpl.h"

#include <oslayer/ChildProcess.h>
#include <oslayer/HostPath.h>
#include <oslayer/LocalTime.h>
#include <testsupport/TempDir.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace zel::installer;
using namespace zel::installer::fixtures;
using zel::installer::util::ScopedInstallerArtifactImplWin;

namespace {

// Uses lstat, so a symbolic link does not count as a file. The stat data is copied out even when
// the answer is false, so check the result before using it.
bool isFile(const std::string& host, struct stat* out = nullptr)
{
    struct stat info {};
    const bool ok = ::lstat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (out)
        *out = info;
    return ok;
}

// True for folders and for dangling links too, since lstat does not follow the last part of the
// path.
bool exists(const std::string& host)
{
    struct stat info {};
    return ::lstat(host.c_str(), &info) == 0;
}

TEST(Unzip, WritesEntriesBelowTheFolder)
{
    ArchiveEntry nested{"sub/dir/file.txt", "nested"};
    ArchiveEntry empty{"empty.bin", ""};
    ArchiveEntry folder{"only/", "", "", true};
    ArchiveEntry dated{"dated.txt", "d"};
    // Every field differs from the defaults, and the even second survives the two-second steps of
    // DOS time.
    dated.year = 2019, dated.month = 3, dated.day = 4, dated.hour = 5, dated.minute = 6, dated.second = 8;
    ArchiveEntry link{"link", "", "/etc/passwd"};
    const std::string zip = hostC("dl/a.zip");
    ASSERT_TRUE(writeZip(zip, {nested, empty, folder, dated, link}));
    // Makes the out folder, which extract needs to find in place.
    hostC("out/x");

    ZEL::GP::UnzipUtility archive(windowsC("dl/a.zip"));
    // Folder and link entries are counted as well, not just regular files.
    EXPECT_EQ(archive.countFiles(), 5u);
    archive.extract(windowsC("out"));
    archive.close();

    EXPECT_EQ(zel::test::readFile(hostC("out/sub/dir/file.txt")), "nested");
    struct stat info {};
    ASSERT_TRUE(isFile(hostC("out/empty.bin"), &info));
    EXPECT_EQ(info.st_size, 0);
    struct stat folderInfo {};
    // A folder entry creates its folder even though no file lies in it.
    EXPECT_TRUE(::stat(hostC("out/only").c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode));
    // The DOS time is local time.
    ASSERT_TRUE(isFile(hostC("out/dated.txt"), &info));
    std::int64_t expected = 0;
    // The expected value is computed from the same local fields, so the test holds in any time
    // zone.
    ASSERT_TRUE(zel::os::secondsOfLocalTime({2019, 3, 4, 5, 6, 8}, expected));
    EXPECT_EQ(info.st_mtime, expected);
    // A link entry becomes a plain file holding its text.
    ASSERT_TRUE(isFile(hostC("out/link"), &info));
    EXPECT_EQ(zel::test::readFile(hostC("out/link")), "/etc/passwd");
}

TEST(Unzip, RefusedArchivesAndNames)
{
    hostC("out/x");
    // Most of these names lead out of the target folder. For example, "a/../../x" enters a,
    // returns to out and then climbs to the root of C:. Backslashes and drive letters matter
    // because the target is a Windows path. The 300-character name stays inside but exceeds the
    // 255 that common file systems allow for one name.
    const struct {
        const char* name;
        std::vector<ArchiveEntry> entries;
    } cases[] = {
        {"dotdot", {{"../x", "escaped"}}},
        {"backslash", {{"..\\x", "escaped"}}},
        {"inner", {{"a/../../x", "escaped"}}},
        {"absolute", {{"/tmp/x", "escaped"}}},
        {"rootedBackslash", {{"\\x", "escaped"}}},
        {"drive", {{"C:x", "escaped"}}},
        {"long", {{std::string(300, 'n'), "long"}}},
    };
    for (const auto& c : cases) {
        const std::string zip = hostC(std::string("dl/") + c.name + ".zip");
        ASSERT_TRUE(writeZip(zip, c.entries)) << c.name;
        // Opening has to succeed for these archives: the constructor stands outside EXPECT_THROW,
        // so the refusal must come from extract.
        ZEL::GP::UnzipUtility archive(windowsC(std::string("dl/") + c.name + ".zip"));
        EXPECT_THROW(archive.extract(windowsC("out")), std::runtime_error) << c.name;
    }
    EXPECT_FALSE(exists(hostC("x")));
    EXPECT_FALSE(exists(hostC("dl/x")));
    // /tmp is shared with other programs, so a file named x proves nothing by itself; its content
    // tells whether this test wrote it.
    EXPECT_FALSE(exists("/tmp/x") && zel::test::readFile("/tmp/x") == "escaped");

    try {
        ZEL::GP::UnzipUtility missing(windowsC("dl/missing.zip"));
        ADD_FAILURE();
    } catch (const std::invalid_argument& error) {
        // The message shows the Windows path the caller passed, not the host path behind it.
        EXPECT_STREQ(error.what(), "Archive \"C:\\dl\\missing.zip\" could not be found.");
    }
    ASSERT_TRUE(zel::test::writeFile(hostC("dl/corrupt.zip"), "PK not really"));
    // A damaged archive gives runtime_error while a missing one gives invalid_argument, so callers
    // can tell the two apart.
    EXPECT_THROW(ZEL::GP::UnzipUtility(windowsC("dl/corrupt.zip")), std::runtime_error);
    ASSERT_TRUE(writeZip(hostC("dl/empty.zip"), {}));
    // minizip does not open an archive without entries: either way it is an extraction error.
    EXPECT_THROW(ZEL::GP::UnzipUtility(windowsC("dl/empty.zip")).extract(windowsC("out")), std::runtime_error);
    ASSERT_TRUE(writeZip(hostC("dl/ok.zip"), {{"a", "b"}}));
    ZEL::GP::UnzipUtility ok(windowsC("dl/ok.zip"));
    // The archive is good here; the missing target folder is the invalid argument.
    EXPECT_THROW(ok.extract(windowsC("nowhere")), std::invalid_argument);
}

TEST(Unzip, FilesAreNotWrittenThroughALink)
{
    // A link planted where an entry lands (by another program) is replaced by nothing: the write fails.
    ASSERT_TRUE(writeZip(hostC("dl/p.zip"), {{"target.txt", "new"}}));
    hostC("out/x");
    const std::string victim = hostC("victim.txt");
    ASSERT_TRUE(zel::test::writeFile(victim, "old"));
    ASSERT_EQ(::symlink(victim.c_str(), hostC("out/target.txt").c_str()), 0);
    ZEL::GP::UnzipUtility archive(windowsC("dl/p.zip"));
    EXPECT_THROW(archive.extract(windowsC("out")), std::runtime_error);
    // The exception alone would not prove this: a write through the link could have changed the
    // file before the failure.
    EXPECT_EQ(zel::test::readFile(victim), "old");
}

// One row of the staging table. When code is not 0, stage throws before found and type are
// compared, so their values do not matter in such rows.
struct StageCase {
    const char* name;
    std::vector<ArchiveEntry> entries;
    // None asks stage to detect the type; another value is taken as given.
    InstallerType preset;
    std::int32_t code; // 0: found
    // Compared only when stage throws; nullptr skips the comparison.
    const char* detail;
    const char* found; // relative to the unzip folder
    InstallerType type;
};

TEST(ZipStaging, FindsTheSetupProgram)
{
    // "wrapped" shows that a chain of single folders is followed, from Product to Inner to
    // Setup.exe. Two top folders are ambiguous and give code 2, with a text that depends on
    // whether a type was preset. Detection is strict about case, so SETUP.EXE is not found with
    // None, yet the same archive works when the type is preset. "escape" fails during extraction,
    // hence code 10 instead of 2.
    const StageCase cases[] = {
        {"top", {{"Setup.exe", "x"}, {"data.bin", "d"}}, InstallerType::None, 0, "", "Setup.exe", InstallerType::InstallAwareExe},
        {"wix", {{"readme.txt", "r"}, {"setup.wix", "x"}}, InstallerType::None, 0, "", "setup.wix", InstallerType::Wix},
        {"wrapped", {{"Product/", "", "", true}, {"Product/Inner/", "", "", true}, {"Product/Inner/Setup.exe", "x"}},
            InstallerType::None, 0, "", "Product\\Inner\\Setup.exe", InstallerType::InstallAwareExe},
        {"twoTops", {{"A/Setup.exe", "x"}, {"B/Setup.exe", "x"}}, InstallerType::Wix, 2, "could not find the executable file", "", InstallerType::None},
        {"twoTopsDetect", {{"A/Setup.exe", "x"}, {"B/Setup.exe", "x"}}, InstallerType::None, 2, "Could not find artifact", "", InstallerType::None},
        {"upper", {{"SETUP.EXE", "x"}}, InstallerType::None, 2, "Could not find artifact", "", InstallerType::None},
        {"upperPreset", {{"SETUP.EXE", "x"}}, InstallerType::InstallAwareExe, 0, "", "SETUP.EXE", InstallerType::InstallAwareExe},
        {"none", {{"readme.txt", "r"}}, InstallerType::None, 2, "Could not find artifact", "", InstallerType::None},
        {"escape", {{"../x.exe", "x"}}, InstallerType::None, 10, nullptr, "", InstallerType::None},
    };
    for (const StageCase& c : cases) {
        const std::string zip = std::string("dl/") + c.name + ".zip";
        ASSERT_TRUE(writeZip(hostC(zip), c.entries));
        hostC("tmp/x");
        ExitState reported = ExitState::None;
        std::wstring folder;
        {
            ScopedInstallerArtifactImplWin artifact(ArtifactKind::Zip, windowsC(zip), windowsC("tmp"), nullptr,
                [&reported](ExitState state) { reported = state; });
            // The folder is chosen by the constructor, before stage runs, and is named after the
            // archive without its extension.
            folder = artifact.stagedFolder();
            EXPECT_EQ(folder, windowsC(std::string("tmp/") + c.name));
            try {
                EXPECT_EQ(artifact.stage(c.preset), c.type) << c.name;
                // Reached only when stage returned, so a row that should have failed is caught
                // here.
                EXPECT_EQ(c.code, 0) << c.name;
                EXPECT_EQ(artifact.installerPath(), folder + L"\\" + std::wstring(c.found, c.found + strlen(c.found)))
                    << c.name;
            } catch (const Exception& error) {
                // Also catches an unexpected exception in a row with code 0, as the thrown code
                // then differs.
                EXPECT_EQ(error.code, c.code) << c.name;
                if (c.detail) {
                    EXPECT_EQ(error.detail, c.detail) << c.name;
                }
            }
        }
        // Half-extracted or complete, the unzip folder goes with the artifact.
        EXPECT_FALSE(exists(hostC(std::string("tmp/") + c.name))) << c.name;
        // The callback must not have reported a problem: a clean-up that worked leaves the state
        // at None.
        EXPECT_EQ(reported, ExitState::None);
    }
    EXPECT_FALSE(exists(hostC("x.exe")));
}

TEST(ZipStaging, FolderNamesCountUpAndCleanUpFailureIsReported)
{
    ASSERT_TRUE(writeZip(hostC("dl/Product-1.zip"), {{"Setup.exe", "x"}}));
    hostC("tmp/x");
    // A plain file blocks the name just as a folder would. The counter is appended to the whole
    // name, so Product-1 becomes Product-1-1 and not Product-2.
    ASSERT_TRUE(zel::test::writeFile(hostC("tmp/Product-1"), "a file in the way"));
    ScopedInstallerArtifactImplWin second(ArtifactKind::Zip, windowsC("dl/Product-1.zip"), windowsC("tmp"), nullptr, {});
    EXPECT_EQ(second.stagedFolder(), windowsC("tmp/Product-1-1"));
    // The second artifact is still alive and holds Product-1-1 although it was never staged, so
    // this one moves on to Product-1-2.
    ScopedInstallerArtifactImplWin third(ArtifactKind::Zip, windowsC("dl/Product-1.zip"), windowsC("tmp"), nullptr, {});
    EXPECT_EQ(third.stagedFolder(), windowsC("tmp/Product-1-2"));

    try {
        // The temp folder has to exist already; the constructor does not create it and throws code
        // 19.
        ScopedInstallerArtifactImplWin orphan(ArtifactKind::Zip, windowsC("dl/Product-1.zip"), windowsC("missing"), nullptr, {});
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_EQ(error.code, 19);
    }

    // A file that cannot be removed: below a folder without write rights, or for root (who may
    // remove anything else) an immutable one.
    std::string stuckFile;
    const bool root = ::geteuid() == 0;
    // Captures stuckFile by reference, as the path is known only after staging. Without root the
    // parent folder is changed and not the file, because removing a file needs write permission on
    // its folder.
    const auto pin = [&](bool on) {
        if (root)
            return zel::os::runChild({"chattr", {on ? "+i" : "-i", stuckFile}}).succeeded();
        return ::chmod(stuckFile.substr(0, stuckFile.rfind('/')).c_str(), on ? 0500 : 0755) == 0;
    };
    ExitState reported = ExitState::None;
    bool pinned = false;
    {
        ScopedInstallerArtifactImplWin stuck(ArtifactKind::Zip, windowsC("dl/Product-1.zip"), windowsC("tmp"), nullptr,
            [&reported](ExitState state) { reported = state; });
        stuck.stage(InstallerType::None);
        const std::wstring found = stuck.installerPath();
        stuckFile = zel::os::toHostPath(std::string(found.begin(), found.end())).value_or("");
        // Has to happen after staging, which needs to write, and before the block ends, when the
        // destructor tries to remove the folder.
        pinned = pin(true);
    }
    // Setting the immutable flag fails on file systems that do not support it.
    if (!pinned)
        GTEST_SKIP() << "this file system cannot keep a file from being removed";
    // EXPECT rather than ASSERT, so that a mismatch does not skip the unpinning below; a pinned
    // file would also resist the removal of the test's folders.
    EXPECT_EQ(reported, ExitState::CleanupFailed);
    pin(false);
}

// A DMG fails with the same code and text as a ZIP archive in which detection finds nothing.
TEST(ZipStaging, DmgHasNoSetupProgramHere)
{
    ASSERT_TRUE(zel::test::writeFile(hostC("dl/p.dmg"), "koly"));
    ScopedInstallerArtifactImplWin artifact(ArtifactKind::Dmg, windowsC("dl/p.dmg"), windowsC("tmp"), nullptr, {});
    try {
        artifact.stage(InstallerType::None);
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_EQ(error.code, 2);
        EXPECT_EQ(error.detail, "Could not find artifact");
    }
}

} // namespace
