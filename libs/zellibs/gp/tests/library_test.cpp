#include "gp/Assertion.h"
#include "gp/Library.h"
#include "gp/Path.h"

#include "common/LibraryParts.h"

#include "oslayer/ErrorBox.h"
#include "oslayer/Ole.h"

#include <testsupport/CommandOutput.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

using namespace ZEL::GP;

namespace {

class LibraryStart : public ::testing::Test {
protected:
    // An earlier test of this process may have started the library under another name.
    void SetUp() override { setCompanyName("Velmora"); }
    void TearDown() override
    {
        if (isInitialized())
            terminate();
    }
};

} // namespace

TEST_F(LibraryStart, VersionMismatchesReportTheirLine)
{
    // The checks come before the company name is taken, so the box keeps the built-in caption.
    const struct {
        std::uint32_t interfaceVersion;
        std::uint32_t libraryVersion;
        const char* report;
    } cases[] = {
        {0x2030000, 0xF0003, "Error src/common/init_gp:216"},
        {0x2030000, 0x1F0002, "Error src/common/init_gp:219"},
        {0x2020000, 0xF0002, "Error src/common/init_gp:213"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(initialize(fourCC("Orva"), "Orvane", c.interfaceVersion, c.libraryVersion),
            ::testing::ExitedWithCode(1), std::string("\\[Velmora\\] ") + c.report + "\n$")
            << c.report;
        EXPECT_EXIT(checkLibraryVersion(c.interfaceVersion, c.libraryVersion), ::testing::ExitedWithCode(1), c.report);
    }
    // The check alone accepts this build's versions.
    checkLibraryVersion(kInterfaceVersion, kLibraryVersion);
}

TEST_F(LibraryStart, StartsStopsAndStartsAgain)
{
    const int oleBefore = zel::os::oleInitializeCount();
    ASSERT_TRUE(initialize(fourCC("Orva"), nullptr, kInterfaceVersion, kLibraryVersion));
    EXPECT_TRUE(isInitialized());
    EXPECT_EQ(applicationCode(), 0x4F727661u);
    EXPECT_STREQ(companyName(), "Velmora");
    EXPECT_EXIT(initialize(fourCC("Orva"), nullptr, kInterfaceVersion, kLibraryVersion), ::testing::ExitedWithCode(1),
        "Error src/common/init_gp:62");
    terminate();
    EXPECT_FALSE(isInitialized());
    ASSERT_TRUE(initialize(fourCC("Orva"), "Orvane", kInterfaceVersion, kLibraryVersion));
    EXPECT_STREQ(companyName(), "Orvane");
    EXPECT_EQ(zel::os::oleInitializeCount(), oleBefore + 2);
}

TEST_F(LibraryStart, AStepThatThrowsAnythingUndoesTheStart)
{
    const struct {
        const char* what;
        std::function<bool()> step;
    } cases[] = {
        {"an int", [] { detail::registerBuiltInFileTypes(); throw 42; return true; }},
        {"a runtime error", [] { detail::registerBuiltInFileTypes(); throw std::runtime_error("scan"); return true; }},
        {"a failed step", [] { detail::registerBuiltInFileTypes(); return false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(detail::runStartSteps(c.step));
        EXPECT_FALSE(isInitialized());
        EXPECT_EQ(FileType::byIndex(3), nullptr); // the file types it registered are gone again
    }
    EXPECT_TRUE(detail::runStartSteps([] { detail::registerBuiltInFileTypes(); return true; }));
    EXPECT_NE(FileType::byIndex(3), nullptr);
    detail::clearFileTypes();
}

// The probe has the files that unregister at exit built with AddressSanitizer: a read of memory
// that another static freed first fails it with a report on its error output.
TEST(LibraryExit, AProgramMayExitWithoutStoppingTheLibrary)
{
    const std::string output = zel::test::commandOutput("ASAN_OPTIONS=detect_leaks=0 '" GP_EXIT_PROBE "' 2>&1; echo \"exit $?\"");
    EXPECT_EQ(output, "exit 0\n");
}

TEST(Language, ExplicitCodesAreCutAndDefaultsFollowTheUser)
{
    setLanguage("ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(languageCode(), "ABCDEFGHIJKLMNO");
    const struct {
        const char* lang;
        const char* expected;
    } cases[] = {{"de_DE.UTF-8", "DEU"}, {"pt_BR.UTF-8", "ENG"}, {"ja_JP", "JPN"}, {"C", "ENG"}, {"fr", "FRA"}};
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    for (const auto& c : cases) {
        ::setenv("LANG", c.lang, 1);
        setLanguage(c.lang[0] == 'C' ? nullptr : "");
        EXPECT_STREQ(languageCode(), c.expected) << c.lang;
    }
}

TEST(Assertion, ReportsFileLineAndText)
{
    EXPECT_EXIT(assertionFailed("src/x.cpp", 12), ::testing::ExitedWithCode(1), "\\] Error src/x.cpp:12\n$");
    EXPECT_EXIT(assertionFailed("src/x.cpp", 12, "broken"), ::testing::ExitedWithCode(1),
        "\\] Error src/x.cpp:12\n\nbroken\n$");
    // An empty text is a text: the two line feeds still follow.
    EXPECT_EXIT(assertionFailed("f", 1, ""), ::testing::ExitedWithCode(1), "\\] Error f:1\n\n\n$");
    // A non-ASCII file name counts as absent; line and text still show.
    EXPECT_EXIT(assertionFailed("C:\\M\xC3\xBCsik\\x.cpp", 7, "text"), ::testing::ExitedWithCode(1),
        "\\] Error :7\n\ntext\n$");
    // A huge text is absent, never written past a buffer.
    const std::string huge(5000, 'y');
    EXPECT_EXIT(assertionFailed("f", 1, huge.c_str()), ::testing::ExitedWithCode(1), "\\] Error f:1\n$");
}

TEST(Assertion, MessageIsCutAt1023Characters)
{
    std::string seen;
    zel::os::setErrorBoxHook([&](const std::string&, const std::string& text) {
        seen = text;
        std::fprintf(stderr, "length=%zu\n", text.size());
    });
    const std::string text(1020, 'z');
    EXPECT_EXIT(assertionFailed("file.cpp", 123456, text.c_str()), ::testing::ExitedWithCode(1), "length=1023\n$");
    zel::os::setErrorBoxHook({});
}

TEST(DebugOutput, TagsDecideAndNameTheLine)
{
    std::vector<std::string> lines;
    zel::os::setDebugOutputHook([&](const std::string& line) { lines.push_back(line); });
    const std::string message = "unknown DriveType: " + std::to_string(7);
    debugOutput("+GP.VolumeInfo.rescanInternal", message.data(), message.size());
    debugOutput("-GP.Hidden", "no", 2);
    debugOutput("Other", "no", 2);
    debugOutput(nullptr, "bare", 4);
    debugOutput("+", "plus only", 9);
    zel::os::setDebugOutputHook({});
    EXPECT_EQ(lines, (std::vector<std::string>{"GP.VolumeInfo.rescanInternal: unknown DriveType: 7\n", "bare\n", "plus only\n"}));
}
