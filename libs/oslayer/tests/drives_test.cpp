/*
 * Checks how Windows drive paths map to host paths and back. The drive table is put together from
 * the system root, the ZEL_DRIVES variable, the mounted folders and the host's own root, and the
 * conversions and known folders rest on it. Names that exist on the host are found in any case,
 * while missing ones keep the case they were given in. Most tests write below the drive C folder
 * of the shared system root, so they use folder names of their own.
 */
#include "oslayer/Drives.h"
#include "oslayer/HostPath.h"
#include "oslayer/KnownFolders.h"
#include "oslayer/Process.h"
#include "oslayer/SystemRoot.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace zel::os;

namespace {

// stat follows links, so a link to a folder counts as one. A missing path gives false before the
// uninspected mode is used.
bool isFolder(const std::string& host)
{
    struct stat info {};
    return ::stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

TEST(DriveTable, SystemDriveHostRootConfiguredAndMountedDrives)
{
    // The setting below mixes good and bad entries: D loses its trailing slash and "e" becomes E,
    // while "bad" has no equals sign and Q has no absolute path, so both are skipped without
    // harming the others.
    zel::test::TempDir data;
    ::setenv("ZEL_DRIVES", ("D=" + data.path() + "/;e=/media/usb;bad;Q=relative").c_str(), 1);
    makeHostFolders(systemRoot() + "/mounts/F");

    const auto table = driveTable();
    ::unsetenv("ZEL_DRIVES");
    // C, the two valid settings, the mounted F and the host root Z make five. Another folder below
    // mounts would change the count, and the fatal check protects the fixed indexes below.
    ASSERT_EQ(table.size(), 5u);
    const char letters[] = {'C', 'D', 'E', 'F', 'Z'};
    // The table is ordered by letter and not by where a drive came from.
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].letter, letters[i]);
    EXPECT_EQ(table[0].hostRoot, systemRoot() + "/drives/C");
    EXPECT_EQ(table[1].hostRoot, data.path());
    EXPECT_EQ(table[3].kind, DriveKind::Optical);
    EXPECT_EQ(table[4].hostRoot, "/");
}

TEST(HostPath, WindowsAndHostFormsRoundTrip)
{
    const std::string c = systemRoot() + "/drives/C";
    struct Case {
        std::string windows;
        std::string host;
    };
    // Each pair is checked in both directions. The C folder also lies below "/", which is Z, so
    // the way back has to prefer the more specific drive.
    const std::vector<Case> cases = {
        {"C:\\", c},
        {"C:\\Program Files\\Velmora\\Orvane.exe", c + "/Program Files/Velmora/Orvane.exe"},
        {"Z:\\home\\u\\Music", "/home/u/Music"},
        {"Z:\\", "/"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(toHostPath(item.windows).value_or("<none>"), item.host) << item.windows;
        EXPECT_EQ(fromHostPath(item.host), item.windows) << item.host;
    }
    // Slashes and a lower-case letter are accepted. ".." removes "x" and "." is dropped, so
    // Users/x/../y/./z becomes Users/y/z.
    EXPECT_EQ(toHostPath("c:/Users/x/../y/./z").value_or("<none>"), c + "/Users/y/z");
    EXPECT_EQ(toHostPath("C:\\..\\..\\etc").value_or("<none>"), c + "/etc"); // never above the drive root
    EXPECT_EQ(fromHostPath(c + "/Users/x/"), "C:\\Users\\x");
}

TEST(HostPath, NoMappingForUncRelativeAndUnknownDrives)
{
    // In order: a network share, a path without a drive, a letter not in the table, a path
    // relative to a drive's current folder, nothing at all, and a letter without a colon.
    for (const char* text : {"\\\\server\\share\\file", "relative\\file", "Q:\\nothing", "C:relative", "", "C"})
        EXPECT_FALSE(toHostPath(text).has_value()) << text;
}

TEST(HostPath, ExistingComponentsAreFoundInAnyCase)
{
    const std::string c = systemRoot() + "/drives/C";
    ASSERT_TRUE(makeHostFolders(c + "/Program Files/Velmora"));
    // The first two levels exist and take the spelling on disk; the rest does not exist and keeps
    // its own.
    EXPECT_EQ(toHostPath("C:\\PROGRAM FILES\\velmora\\New Folder\\File.TXT").value_or(""),
        c + "/Program Files/Velmora/New Folder/File.TXT");
}

TEST(HostPath, EachLevelIsFoundInAnyCaseWhereverTheExactNameIsMissing)
{
    const std::string c = systemRoot() + "/drives/C";
    ASSERT_TRUE(makeHostFolders(c + "/Top/Mid/Low"));
    ASSERT_TRUE(zel::test::writeFile(c + "/Top/Mid/Low/Set.META", "x"));
    ASSERT_TRUE(zel::test::writeFile(c + "/Top/plain", "x"));
    // A folder outside the system root shows that the search in any case also works through Z.
    zel::test::TempDir other;
    ASSERT_TRUE(makeHostFolders(other.path() + "/Host/Sub"));
    struct Case {
        std::string windows;
        std::string host;
    };
    // A lookup may not stop at the first exact or inexact match: each level is resolved on its own
    // until one is missing or is a file, and the remaining text is then appended unchanged.
    const std::vector<Case> cases = {
        {"C:\\Top\\Mid\\Low\\Set.META", c + "/Top/Mid/Low/Set.META"}, // exact
        {"C:\\Top\\Mid\\Low\\set.meta", c + "/Top/Mid/Low/Set.META"}, // the last level
        {"C:\\top\\Mid\\Low\\Set.META", c + "/Top/Mid/Low/Set.META"}, // the first level, exact below it
        {"C:\\Top\\MID\\Low\\SET.meta", c + "/Top/Mid/Low/Set.META"}, // two levels apart
        {"C:\\TOP\\MID\\LOW\\SET.META", c + "/Top/Mid/Low/Set.META"}, // every level
        {"C:\\Top\\Mid\\New\\File", c + "/Top/Mid/New/File"}, // missing levels keep their case
        {"C:\\top\\mid\\New\\low\\File", c + "/Top/Mid/New/low/File"}, // nothing below a missing level
        {"C:\\Top\\PLAIN\\x", c + "/Top/plain/x"}, // below a file
        {"C:\\Gone\\Mid", c + "/Gone/Mid"},
        {"Z:" + other.path() + "/host/SUB", other.path() + "/Host/Sub"},
        {"Z:" + other.path() + "/Host/Sub", other.path() + "/Host/Sub"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(toHostPath(item.windows).value_or("<none>"), item.host) << item.windows;
}

TEST(HostPath, AMissingDriveFolderIsMadeAgain)
{
    const std::string c = systemRoot() + "/drives/C";
    ASSERT_TRUE(makeHostFolders(c + "/Kept"));
    // This first conversion has seen "Kept", so anything remembered from it is out of date once
    // the folder is removed.
    EXPECT_EQ(toHostPath("C:\\Kept").value_or("<none>"), c + "/Kept");
    // The drive folder is made again where it went missing, as before any conversion.
    std::filesystem::remove_all(c);
    // The lower-case "kept" must come back as given: finding "Kept" here would mean that a name
    // from the deleted folder was still in use.
    EXPECT_EQ(toHostPath("C:\\kept\\x").value_or("<none>"), c + "/kept/x");
    // Conversion makes the drive folder itself, but not the path below it.
    EXPECT_TRUE(isFolder(c));
}

TEST(KnownFolders, LiveOnTheSystemDriveAndExist)
{
    const std::string profile = "C:\\Users\\" + userName();
    EXPECT_EQ(knownFolder(KnownFolder::RoamingAppData), profile + "\\AppData\\Roaming");
    EXPECT_EQ(knownFolder(KnownFolder::Temp), profile + "\\AppData\\Local\\Temp");
    EXPECT_EQ(knownFolder(KnownFolder::ProgramFilesCommon), "C:\\Program Files\\Common Files");
    // Asking for a known folder also creates it, since nothing in this test does.
    EXPECT_TRUE(isFolder(*toHostPath(knownFolder(KnownFolder::PublicDocuments))));
}

TEST(Process, ExecutablePathIsThisTestProgram)
{
    const std::string host = executableHostPath();
    EXPECT_NE(host.find("oslayer_tests"), std::string::npos) << host;
    EXPECT_EQ(executablePath(), fromHostPath(host));
    // rfind with position 0 tests for the prefix. The check needs the test program to lie outside
    // the system drive's folder, as its path would otherwise start with C.
    EXPECT_EQ(executablePath().rfind("Z:\\", 0), 0u);
}
