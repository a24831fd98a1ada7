/*
 * Checks how the client finds the daemon through install.json and what its launcher will start.
 * Tests write the file with host() at the Windows path that the ploom::path functions read, then
 * compare the returned path or the exception's text. The launcher tests start real shell scripts,
 * which leave a trace file that the test polls for, because a started program runs on its own. The
 * profile folder and the PATH variable outlive a single check, so each test has to set up the
 * state it relies on.
 */
#include "FakeDaemon.h"

#include "ploom/ApplicationImpl.h"
#include "ploom/Exception.h"
#include "ploom/LaunchApplication.h"
#include "ploom/Path.h"

#include "oslayer/HostPath.h"
#include "oslayer/KnownFolders.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using ploomtest::waitUntil;
using zel::test::readFile;
using zel::test::TempDir;
using zel::test::writeFile;

namespace {

// The result is unwrapped with value(), so pass only paths that have a host form.
std::string host(const std::string& windows)
{
    return zel::os::toHostPath(windows).value();
}

// A program that records its argument count in <its path>.ran.
std::string writeRecordingProgram(const std::string& hostPath)
{
    // $0 is the path the script was started by, so the trace lands beside it. Writing to a .tmp
    // file and renaming it lets a polling reader see either no trace or a complete one.
    writeFile(hostPath, "#!/bin/sh\necho $# > \"$0.tmp\" && mv \"$0.tmp\" \"$0.ran\"\n");
    ::chmod(hostPath.c_str(), 0700);
    return hostPath + ".ran";
}

// PATH gets a folder whose xdg-open records the address it was handed, for one test.
class FakeDefaultHandler {
public:
    // The folder goes in front of the old PATH, so its xdg-open is found before an installed one
    // by this process and its children.
    FakeDefaultHandler()
    {
        writeFile(m_dir.file("xdg-open"), "#!/bin/sh\necho \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.log\"\n");
        ::chmod(m_dir.file("xdg-open").c_str(), 0700);
        const char* path = std::getenv("PATH");
        // The value is copied before setenv, which may invalidate the pointer from getenv. An
        // unset PATH gives null, which a std::string can't be built from, hence the empty string.
        m_saved = path ? path : "";
        ::setenv("PATH", (m_dir.path() + ":" + m_saved).c_str(), 1);
    }
    // The body runs before the members are destroyed, so PATH stops naming the folder while m_dir
    // still exists.
    ~FakeDefaultHandler() { ::setenv("PATH", m_saved.c_str(), 1); }
    std::string opened() const
    {
        // The handler is a separate process and may finish after launch() has returned. If the
        // wait gives up, the read below yields an empty string and the caller's comparison fails.
        waitUntil([&] { return !readFile(m_dir.file("xdg-open.log")).empty(); });
        return readFile(m_dir.file("xdg-open.log"));
    }

private:
    TempDir m_dir;
    std::string m_saved;
};

// Turns the outcome into text that a table can hold. "started" means only that launch() returned;
// whether the program ran must be seen from its trace. Exceptions of other types pass through and
// fail the test.
std::string launchError(const std::string& path)
{
    try {
        ploom::utils::LaunchApplication().launch(path);
    } catch (const ploom::Exception& e) {
        return e.what();
    }
    return "started";
}

} // namespace

TEST(PloomInstallFile, LiesInTheProfileFolder)
{
    // homeDir() gives the full path of install.json, in Windows form, not that of a folder.
    EXPECT_EQ(ploom::path::homeDir(),
        zel::os::knownFolder(zel::os::KnownFolder::Profile) + "\\AppData\\Local\\Velmora\\PLOOM\\install.json");
    // The same place is spelled out with the user's name here. In the raw string the doubled
    // backslashes are JSON escapes, so the parsed path has single ones.
    ASSERT_TRUE(writeFile(host("C:\\Users\\" + zel::os::userName() + "\\AppData\\Local\\Velmora\\PLOOM\\install.json"),
        R"({"path": "C:\\Program Files\\Velmora\\ploomd.exe"})"));
    EXPECT_EQ(ploom::path::daemonExecutable(), "C:\\Program Files\\Velmora\\ploomd.exe");
}

TEST(PloomInstallFile, ContentTable)
{
    // A profile folder whose name is not ASCII is found and opened.
    const std::string file = "C:\\Users\\Jürgen Ødegård\\AppData\\Local\\Velmora\\PLOOM\\install.json";
    const std::string canNotOpen = "path::daemonExecutable(): Can't open settings file at path " + file;
    const std::string noKey = "path::getStringForKey(): Can't find key 'path'.";
    const std::string notString = "path::getStringForKey(): Value for key 'path' is not a string.";
    struct Case {
        const char* name;
        const char* content; // nullptr: no file
        // One column serves both outcomes: the loop compares it with the returned path or with
        // what().
        std::string result; // the path, or the exception's text
    };
    // A document that isn't an object gives the same text as one without the member, and member
    // names are case-sensitive: "Path" doesn't count as "path". An empty string is a valid value
    // here and is returned as it is.
    const Case cases[] = {
        {"missing", nullptr, canNotOpen},
        {"path", R"({"path": "Z:\\opt\\velmora\\ploomd", "version": 3})", "Z:\\opt\\velmora\\ploomd"},
        {"non-ASCII path", R"({"path": "C:\\Programme\\Ünï\\ploomd.exe"})", "C:\\Programme\\Ünï\\ploomd.exe"},
        {"empty path", R"({"path": ""})", ""},
        {"array", R"(["path"])", noKey},
        {"no member", R"({"Path": "x"})", noKey},
        {"number", R"({"path": 5})", notString},
        {"null", R"({"path": null})", notString},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous row wrote. The result is ignored because the file may not
        // exist.
        std::remove(host(file).c_str());
        if (c.content) {
            ASSERT_TRUE(writeFile(host(file), c.content));
        }
        try {
            EXPECT_EQ(ploom::path::daemonExecutable(file), c.result);
        } catch (const ploom::Exception& e) {
            EXPECT_EQ(e.what(), c.result);
        }
    }

    // Not JSON: the JSON library's own parse error, which is no ploom::Exception.
    ASSERT_TRUE(writeFile(host(file), "{path: "));
    // A caller that catches only ploom::Exception lets this one through.
    EXPECT_THROW(ploom::path::daemonExecutable(file), nlohmann::json::parse_error);

    // A folder in the file's place cannot be opened as one.
    std::remove(host(file).c_str());
    // mkdir creates only the last folder of a path; the parents are there from the writes above.
    ASSERT_EQ(::mkdir(host(file).c_str(), 0700), 0);
    try {
        ploom::path::daemonExecutable(file);
        ADD_FAILURE() << "read a folder";
    } catch (const ploom::Exception& e) {
        EXPECT_EQ(e.what(), canNotOpen);
    }
}

TEST(PloomInstallFile, DecidesWhetherTheDaemonIsInstalled)
{
    // The first check below needs a profile without install.json, and nothing here removes one.
    const std::string file = ploom::path::homeDir();
    // The provider reads the file on each call, so this one client follows every rewrite below.
    ploom::Application::Impl client(ploomtest::freeLoopbackEndpoint(), [] { return ploom::path::daemonExecutable(); });
    EXPECT_FALSE(client.isDaemonInstalled()); // no file
    ASSERT_TRUE(writeFile(host(file), "not json"));
    // The provider's parse error ends up as "not installed" and doesn't reach the caller.
    EXPECT_FALSE(client.isDaemonInstalled());
    ASSERT_TRUE(writeFile(host(file), R"({"path": ""})"));
    EXPECT_FALSE(client.isDaemonInstalled());
    ASSERT_TRUE(writeFile(host(file), R"({"path": "Z:\\nowhere\\ploomd"})"));
    EXPECT_TRUE(client.isDaemonInstalled()); // the file itself is not checked

    ploom::Application::Impl noProvider(ploomtest::freeLoopbackEndpoint(), {});
    EXPECT_FALSE(noProvider.isDaemonInstalled());
}

TEST(PloomLauncher, StartsOnlyAnExecutableFileByItsAbsolutePath)
{
    TempDir dir;
    writeFile(dir.file("document.txt"), "text");
    ::mkdir(dir.file("folder").c_str(), 0700);
    const std::string z = zel::os::fromHostPath(dir.path());
    struct Case {
        std::string path;
        const char* error;
    };
    // In these rows the number is 2 where no program is found and 13 where the path exists but is
    // a plain document or a folder.
    const Case cases[] = {
        {"", "Failed to launch application: no binary"},
        {"ploomd.exe", "Failed to launch application: 2"}, // relative
        {z + "\\missing", "Failed to launch application: 2"},
        {z + "\\document.txt", "Failed to launch application: 13"}, // never opened "with" anything
        {z + "\\folder", "Failed to launch application: 13"},
        {"\\\\server\\share\\ploomd.exe", "Failed to launch application: 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(launchError(c.path), c.error);
    }

    // The blank in the name shows that the path is taken whole and not split into a program and an
    // argument.
    const std::string ran = writeRecordingProgram(dir.file("ploom daemon"));
    EXPECT_EQ(launchError(z + "\\ploom daemon"), "started");
    ASSERT_TRUE(waitUntil([&] { return !readFile(ran).empty(); }));
    EXPECT_EQ(readFile(ran), "0\n"); // started without arguments
}

TEST(PloomLauncher, WebAddressesGoToTheDefaultBrowser)
{
    // A shell would cut the first address at & and expand $d, so it must arrive unchanged. The
    // second shows that the scheme's case doesn't matter.
    for (const std::string url : {"https://login.example.invalid/ui?next=a b&c=$d", "HTTP://example.invalid/"}) {
        SCOPED_TRACE(url);
        // A new handler for each address starts with no log, so the first address can't satisfy
        // the second check.
        FakeDefaultHandler handler;
        EXPECT_EQ(launchError(url), "started");
        EXPECT_EQ(handler.opened(), url + "\n");
    }
}
