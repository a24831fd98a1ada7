/*
 * Checks when a client starts the daemon by itself and which programs it agrees to start. Each
 * test writes an install file, gives the client a provider that reads it, and sends a request. The
 * request goes either to an endpoint where nothing answers yet, so that the time-out leads to a
 * launch attempt, or to a FakeDaemon with scripted replies. The install file is shared by the rows
 * of a test, so their order matters.
 */
#include "FakeDaemon.h"

#include "ploom/ApplicationImpl.h"
#include "ploom/Exception.h"
#include "ploom/Path.h"

#include "oslayer/HostPath.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>

using nlohmann::json;
using ploomtest::FakeDaemon;
using ploomtest::waitUntil;
using zel::test::readFile;
using zel::test::TempDir;
using zel::test::writeFile;

namespace {

// The ending is the system's own wording for EAGAIN, so the comparison depends on the C library's
// error texts.
const std::string kTimeoutText =
    "ZMQMessenger::receive() calling zmq::poll(): ZMQ ERROR: Resource temporarily unavailable";

// Returns a function and not a path, so the file is read when the client asks, not when the client
// is built.
ploom::Application::Impl::PathProvider fromInstallFile()
{
    return [] { return ploom::path::daemonExecutable(); };
}

// The install file as the maker's installer writes it, naming a program by its Windows path.
void writeInstallFile(const std::string& windowsProgram)
{
    // dump() escapes the backslashes, so callers pass the plain Windows path. A failed ASSERT
    // leaves only this function; the calling test goes on.
    ASSERT_TRUE(writeFile(zel::os::toHostPath(ploom::path::homeDir()).value(), json{{"path", windowsProgram}}.dump()));
}

std::string writeRecordingProgram(const std::string& hostPath)
{
    // The rename makes the trace appear in one step, so a test that polls for it never reads half
    // a file.
    writeFile(hostPath, "#!/bin/sh\necho $# > \"$0.tmp\" && mv \"$0.tmp\" \"$0.ran\"\n");
    ::chmod(hostPath.c_str(), 0700);
    return hostPath + ".ran";
}

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start)
{
    // The cast cuts off fractions: 950.9 ms counts as 950.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

} // namespace

TEST(PloomLaunch, ATimedOutRequestStartsTheInstalledDaemonAndIsAnsweredWithoutASecondSend)
{
    // The double started the way the launcher starts the daemon: without arguments, reading its
    // endpoint and script from the file beside it.
    TempDir dir;
    const std::string program = dir.file("ploomd");
    // A copy in the temporary folder lets the test put a settings file of its own next to the
    // program.
    std::filesystem::copy_file(FAKE_PLOOMD, program);
    const std::string endpoint = ploomtest::freeLoopbackEndpoint();
    writeFile(program + ".json",
        json{{"endpoint", endpoint}, {"log_file", dir.file("requests")}, {"pid_file", dir.file("pid")},
            {"idle_exit_ms", 5000}}
            .dump());
    writeInstallFile(zel::os::fromHostPath(program));

    ploom::Application::Impl client(endpoint, fromInstallFile());
    EXPECT_TRUE(client.isDaemonInstalled());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(client.pingDaemon().future.get());
    // The lower bound shows that the client waited for an answer first and that no daemon was
    // already running at the endpoint.
    EXPECT_GE(since(start).count(), 950);
    const auto requests = ploomtest::readJsonLines(dir.file("requests"));
    // One logged request means that the first send was still delivered: ZeroMQ holds a message
    // until the peer can be reached. A client that sent again after the launch would leave two
    // entries.
    ASSERT_EQ(requests.size(), 1u);
    // 7 is the field number of the ping request; on the wire its tag is 0x3a, which is 7 * 8 + 2.
    EXPECT_EQ(requests[0]["case"], 7);

    const std::string pid = readFile(dir.file("pid"));
    // stoi throws on an empty string, so the test stops here if no process id was written. The
    // daemon was started by the client, so the test has to end it by its id.
    ASSERT_FALSE(pid.empty());
    ::kill(std::stoi(pid), SIGKILL);
}

TEST(PloomLaunch, WithoutAStartableProgramTheTimeOutIsRaisedAtOnce)
{
    TempDir dir;
    writeFile(dir.file("document.txt"), "text");
    struct Case {
        const char* name;
        std::string program; // empty optional: no install file
        // This flag, not the empty program, decides whether a file is written.
        bool installFile;
    };
    // The row without an install file must stay first: later rows write one and nothing deletes
    // it.
    const Case cases[] = {
        {"no install file", "", false},
        {"empty path", "", true},
        {"missing program", zel::os::fromHostPath(dir.file("missing")), true},
        {"a document", zel::os::fromHostPath(dir.file("document.txt")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.installFile)
            writeInstallFile(c.program);
        ploom::Application::Impl client(ploomtest::freeLoopbackEndpoint(), fromInstallFile());
        const auto start = std::chrono::steady_clock::now();
        auto task = client.getDownloadPath();
        try {
            task.future.get();
            ADD_FAILURE() << "answered";
        } catch (const ploom::Exception& e) {
            // The caller gets the original time-out, not the launcher's reason for failing.
            EXPECT_EQ(e.what(), kTimeoutText);
        }
        // No second wait after a launch that did not happen.
        EXPECT_LT(since(start).count(), 5000);
    }
}

TEST(PloomLaunch, TheLoginCommandOpensOnlyTheDaemonsProgramOrAWebAddress)
{
    TempDir dir;
    const std::string daemonRan = writeRecordingProgram(dir.file("ploomd"));
    const std::string otherRan = writeRecordingProgram(dir.file("other"));
    const std::string daemonProgram = zel::os::fromHostPath(dir.file("ploomd"));
    writeInstallFile(daemonProgram);
    auto reply = [](const std::string& command) { return json{{"fields", {{"command", command}}}}; };
    // The replies are used up in order, one per call: the first five belong to the loop below and
    // the sixth to the last call. The other program is tried both by its Windows path and by its
    // host path.
    FakeDaemon daemon(json{{"11",
        {reply(zel::os::fromHostPath(dir.file("other"))), reply("file:///etc/passwd"), reply("ftp://example.invalid/"),
            reply(dir.file("other")), reply(""), reply(daemonProgram)}}});
    ploom::Application::Impl client(daemon.endpoint(), fromInstallFile());

    // An empty command gets a text of its own, because it names no program that could be refused.
    for (const char* expected : {"Failed to launch application: refused", "Failed to launch application: refused",
             "Failed to launch application: refused", "Failed to launch application: refused",
             "Failed to launch application: no binary"}) {
        SCOPED_TRACE(expected);
        auto task = client.getLoginUiCommand();
        try {
            task.future.get();
            ADD_FAILURE() << "opened";
        } catch (const ploom::Exception& e) {
            EXPECT_STREQ(e.what(), expected);
        }
    }
    // The command equals the path in the install file, which is what makes it acceptable.
    auto opened = client.getLoginUiCommand();
    EXPECT_NO_THROW(opened.future.get());
    ASSERT_TRUE(waitUntil([&] { return !readFile(daemonRan).empty(); }));
    // Checked after the wait, so a program started wrongly by an earlier reply has had time to
    // leave its trace.
    EXPECT_EQ(readFile(otherRan), "");
}
