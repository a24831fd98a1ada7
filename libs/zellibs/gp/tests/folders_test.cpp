/*
 * Checks the texts that the known-folder setters of Path produce: a base folder, the company name
 * if asked for, a sub folder if given, and a closing separator. A table runs most setters through
 * one loop; separate tests cover a folder read from an environment variable and the path of the
 * running program. Failed lookups must return false and leave the path as it was. The environment
 * variable and the hook are process-wide, so the test that changes them also clears them.
 */
#include "gp/Path.h"

#include "support/StartedLibrary.h"

#include "oslayer/Environment.h"
#include "oslayer/HostPath.h"
#include "oslayer/KnownFolders.h"
#include "oslayer/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace ZEL::GP;

namespace {

class SpecialFolders : public ZEL::GP::test::StartedLibrary {};

} // namespace

TEST_F(SpecialFolders, FoldersWithCompanyAndSubFolder)
{
    // Read at run time, so the expected texts hold for whichever account runs the tests.
    const std::string user = "C:\\Users\\" + zel::os::userName();
    const struct {
        // The setters take two, one or no arguments; wrapping each in a lambda lets one loop call
        // them all.
        std::function<bool(Path&)> set;
        std::string expected;
    } cases[] = {
        {[](Path& p) { return p.localAppData(true, "Orvane\\Cache"); }, user + "\\AppData\\Local\\Velmora\\Orvane\\Cache\\"},
        {[](Path& p) { return p.localAppData(false, ""); }, user + "\\AppData\\Local\\"},
        {[](Path& p) { return p.programFiles(true, "Orvane"); }, "C:\\Program Files\\Velmora\\Orvane\\"},
        {[](Path& p) { return p.programFiles(false, nullptr); }, "C:\\Program Files\\"},
        {[](Path& p) { return p.commonProgramFiles(true); }, "C:\\Program Files\\Common Files\\Velmora\\"},
        {[](Path& p) { return p.documentsFolder(false, "Projects"); }, user + "\\Documents\\Projects\\"},
        {[](Path& p) { return p.commonDocuments(true, nullptr); }, "C:\\Users\\Public\\Documents\\Velmora\\"},
        {[](Path& p) { return p.desktopFolder(); }, user + "\\Desktop\\"},
        {[](Path& p) { return p.tempFolder(); }, user + "\\AppData\\Local\\Temp\\"},
    };
    // Company comes before sub folder: true with "Orvane\Cache" gives
    // ...\Local\Velmora\Orvane\Cache\. An empty and a null sub folder both add nothing.
    for (const auto& c : cases) {
        Path path;
        EXPECT_TRUE(c.set(path)) << c.expected;
        EXPECT_EQ(path.fullText, c.expected);
        EXPECT_EQ(path.kind, Path::Directory);
    }
    // Starts with a text so that an untouched path can be told from a cleared one.
    Path unknown("C:\\kept\\");
    EXPECT_FALSE(specialFolder(0x99, unknown));
    EXPECT_EQ(unknown.fullText, "C:\\kept\\");
}

TEST_F(SpecialFolders, CommonProgramFilesX86ComesFromTheEnvironment)
{
    // A host that sets nothing still answers what a 64-bit Windows sets.
    ::unsetenv("CommonProgramFiles(x86)");
    Path path("C:\\kept\\");
    EXPECT_TRUE(path.commonProgramFilesX86(true));
    EXPECT_EQ(path.fullText, "C:\\Program Files (x86)\\Common Files\\Velmora\\");

    ::setenv("CommonProgramFiles(x86)", "D:\\Shared\\Common", 1);
    // The variable's value has no closing separator; the setter adds it, and false leaves the
    // company name out.
    EXPECT_TRUE(path.commonProgramFilesX86(false));
    ::unsetenv("CommonProgramFiles(x86)");
    EXPECT_EQ(path.fullText, "D:\\Shared\\Common\\");

    // A system without the variable: no folder, the path unchanged.
    zel::os::setEnvironmentHook([](const std::string&) { return std::optional<std::string>(); });
    path.setFromText("C:\\kept\\");
    // The result is kept so that the hook, which answers for every variable, is gone before
    // anything is checked.
    const bool found = path.commonProgramFilesX86(true);
    zel::os::setEnvironmentHook({});
    EXPECT_FALSE(found);
    EXPECT_EQ(path.fullText, "C:\\kept\\");
}

TEST_F(SpecialFolders, ExecutablePathIsTheRunningProgram)
{
    Path path;
    ASSERT_TRUE(path.executablePath());
    EXPECT_EQ(path.kind, Path::File);
    EXPECT_EQ(path.fullText, zel::os::fromHostPath(zel::os::executableHostPath()));
    // Tied to the name the test program is built under; renaming the binary breaks this check.
    EXPECT_EQ(path.getName(), "gp_tests");
}
