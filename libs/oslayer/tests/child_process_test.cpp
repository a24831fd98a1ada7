/*
 * Runs real child processes to check how they are started, waited for, signalled and reaped, and
 * also covers command-line splitting, the owner's execute bit and the test for a running process.
 * Children are largely small /bin/sh scripts built by shell(). Where timing matters, a script
 * waits for a "go" file or prints "ready", so that the test and not the clock decides what happens
 * next. Some tests change state of the whole process, such as PATH, the environment or signal
 * handling, and put it back afterwards, so they must not run side by side in one process.
 */
#include "oslayer/ChildProcess.h"
#include "oslayer/Process.h"

#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zel::os;
using zel::test::readFile;
using zel::test::TempDir;
using zel::test::writeFile;

namespace {

// With "-c", the word after the script becomes $0. "sh" fills that place, so the extra arguments
// start at $1.
ChildStart shell(const std::string& script, std::vector<std::string> more = {})
{
    std::vector<std::string> arguments{"-c", script, "sh"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return ChildStart{"/bin/sh", arguments};
}

bool pathExists(const std::string& path)
{
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

using zel::test::waitUntil;

// A process that has ended but was never reaped still has its /proc entry, in state Z.
bool processGone(int pid)
{
    // An empty text means the entry is gone, which happens only after the process was reaped, so
    // this is stricter than "has ended".
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    return stat.empty();
}

// A final newline adds no extra line, but an empty line in between is kept; the test of verbatim
// arguments needs that for its empty argument.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace

TEST(ChildProcess, OutcomeOfExitAndSignal)
{
    // A child ends either by exiting or by a signal. The signal rows also have exit code 0, so
    // that code alone does not mean success.
    struct Case {
        const char* script;
        bool exited;
        int exitCode;
        int signal;
        bool succeeded;
    };
    const Case cases[] = {
        {"exit 0", true, 0, 0, true},
        {"exit 3", true, 3, 0, false},
        {"exit 255", true, 255, 0, false},
        {"kill -SEGV $$", false, 0, SIGSEGV, false},
        {"kill -KILL $$", false, 0, SIGKILL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const ChildOutcome outcome = runChild(shell(c.script));
        EXPECT_EQ(outcome.startError, 0);
        EXPECT_EQ(outcome.exited, c.exited);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.signal, c.signal);
        EXPECT_EQ(outcome.succeeded(), c.succeeded);
    }
}

TEST(ChildProcess, StartFailuresGiveErrno)
{
    TempDir dir;
    // The file is written without an execute bit, so starting it must give EACCES although its
    // content is a valid script.
    ASSERT_TRUE(writeFile(dir.file("not-executable"), "#!/bin/sh\nexit 0\n"));
    struct Case {
        std::string program;
        int error;
    };
    const Case cases[] = {
        {dir.file("missing"), ENOENT},
        {dir.file("not-executable"), EACCES},
        {"orvane-no-such-program-on-path", ENOENT},
        {"", ENOENT},
    };
    // The three ways to start a program must report the same errno. A failed exec has to come back
    // as a start error, not as a child that ran and exited with some code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const ChildOutcome outcome = runChild(ChildStart{c.program, {}});
        EXPECT_EQ(outcome.startError, c.error);
        EXPECT_FALSE(outcome.succeeded());
        EXPECT_EQ(startDetached(ChildStart{c.program, {}}), c.error);
        ChildProcess child = ChildProcess::start(ChildStart{c.program, {}});
        EXPECT_FALSE(child.started());
        EXPECT_EQ(child.startError(), c.error);
    }
}

TEST(ChildProcess, ArgumentsReachTheChildVerbatim)
{
    TempDir dir;
    const std::vector<std::string> arguments{"two words", "a;touch pwned", "$HOME", "\"quoted\"", "*", "", "`id`"};
    std::vector<std::string> more{dir.file("argv")};
    more.insert(more.end(), arguments.begin(), arguments.end());
    // The script takes $1 as the output file, shifts it away and prints each remaining argument on
    // its own line, so the arguments here must not contain newlines.
    ASSERT_TRUE(runChild(shell("out=$1; shift; printf '%s\\n' \"$@\" > \"$out\"", more)).succeeded());
    EXPECT_EQ(lines(readFile(dir.file("argv"))), arguments);
    // This file would appear in the current folder if the text "a;touch pwned" were run by a
    // shell.
    EXPECT_FALSE(pathExists("pwned"));
}

TEST(ChildProcess, BlockedOrIgnoredSignalsAreNotHandedOn)
{
    // A thread that blocks SIGTERM (as threads waiting for the session's end do) and a process that
    // ignores SIGPIPE: the child must still be ended by both.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigset_t old;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &old), 0);

    // Blocked and ignored signals pass through fork and exec unless they are reset. If they were
    // handed on, the kill would have no effect and the script would go on to "exit 0", leaving
    // signal at 0.
    const ChildOutcome term = runChild(shell("kill -TERM $$; exit 0"));
    const ChildOutcome pipe = runChild(shell("kill -PIPE $$; exit 0"));

    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_EQ(term.signal, SIGTERM);
    EXPECT_EQ(pipe.signal, SIGPIPE);
    EXPECT_FALSE(term.succeeded());
}

TEST(ChildProcess, OnlyTheStandardDescriptorsAreInherited)
{
    TempDir dir;
    const int fd = ::open(dir.file("held").c_str(), O_CREAT | O_WRONLY, 0600); // without O_CLOEXEC
    // Below 3 it would be a standard descriptor, which the child is meant to get.
    ASSERT_GE(fd, 3);
    // Exit code 1 means the descriptor leaked into the child, 2 that its standard error is
    // missing, and 0 that both are as expected.
    const ChildOutcome outcome = runChild(shell("[ -e /proc/$$/fd/" + std::to_string(fd) + " ] && exit 1; [ -e /proc/$$/fd/2 ] || exit 2; exit 0"));
    ::close(fd);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0);
}

TEST(ChildProcess, TryWaitAnswersOnlyOnceTheChildEnded)
{
    TempDir dir;
    // The child cannot end before the "go" file exists, so the first tryWait is certain to meet it
    // running.
    ChildProcess child = ChildProcess::start(shell("while [ ! -e \"$1\" ]; do sleep 0.01; done; exit 7", {dir.file("go")}));
    ASSERT_TRUE(child.started());
    ChildOutcome outcome;
    EXPECT_FALSE(child.tryWait(outcome));
    ASSERT_TRUE(writeFile(dir.file("go"), ""));
    ASSERT_TRUE(waitUntil([&] { return child.tryWait(outcome); }));
    EXPECT_EQ(outcome.exitCode, 7);
    // Once ended, every later call answers the same.
    EXPECT_EQ(child.wait().exitCode, 7);
}

TEST(ChildProcess, AHandleDroppedWithoutWaitingLeavesNoZombie)
{
    TempDir dir;
    int pid = -1;
    {
        ChildProcess child = ChildProcess::start(shell("while [ ! -e \"$1\" ]; do sleep 0.01; done", {dir.file("go")}));
        ASSERT_TRUE(child.started());
        // The number is kept outside the block because the handle is destroyed at its end, while
        // the child is still waiting for its file.
        pid = child.pid();
    }
    ASSERT_TRUE(writeFile(dir.file("go"), ""));
    // With no handle left to wait on, the /proc entry vanishes only if the child is reaped in some
    // other way; a zombie would keep it and fail this.
    EXPECT_TRUE(waitUntil([&] { return processGone(pid); }));
}

TEST(ChildProcess, DetachedChildRunsInItsOwnSessionAndIsReaped)
{
    TempDir dir;
    // The child records its /proc stat line and where its stdin points, then waits for "go".
    ASSERT_EQ(startDetached(shell("cat /proc/$$/stat > \"$1.tmp\"; readlink /proc/$$/fd/0 >> \"$1.tmp\"; "
                                  "mv \"$1.tmp\" \"$1\"; while [ ! -e \"$2\" ]; do sleep 0.01; done",
                  {dir.file("facts"), dir.file("go")})),
        0);
    // The child writes under a temporary name and renames the file at the end, so once "facts"
    // exists both of its lines are complete.
    ASSERT_TRUE(waitUntil([&] { return pathExists(dir.file("facts")); }));
    const std::vector<std::string> facts = lines(readFile(dir.file("facts")));
    ASSERT_EQ(facts.size(), 2u);
    // stat: pid (comm) state ppid pgrp session ...
    std::istringstream stat(facts[0].substr(facts[0].rfind(')') + 2));
    // The fields are read from behind the last ')', since the name in parentheses may hold blanks
    // or brackets itself: "812 (sh) S 1 812 812" leaves "S 1 812 812".
    std::string state;
    int parent = 0, group = 0, session = 0;
    stat >> state >> parent >> group >> session;
    const int pid = std::stoi(facts[0]);
    // A process that started its own session leads it, so the session's number is its own pid.
    EXPECT_EQ(session, pid);
    EXPECT_NE(session, static_cast<int>(::getsid(0)));
    EXPECT_EQ(facts[1], "/dev/null");

    ASSERT_TRUE(writeFile(dir.file("go"), ""));
    EXPECT_TRUE(waitUntil([&] { return processGone(pid); }));
}

TEST(ChildProcess, UrlGoesToTheDefaultHandlerAsOneArgument)
{
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("bin/xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.log.tmp\"; mv \"$0.log.tmp\" \"$0.log\"\n"));
    ASSERT_EQ(::chmod(dir.file("bin/xdg-open").c_str(), 0700), 0);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.file("bin") + ":" + path).c_str(), 1);
    const int result = openUrlInDefaultHandler("https://example.invalid/log in?a=1&b=$x");
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(result, 0);
    ASSERT_TRUE(waitUntil([&] { return pathExists(dir.file("bin/xdg-open.log")); }));
    // The count of 1 shows that the blank and "&" did not split the address, and the kept "$x"
    // that no shell expanded it.
    EXPECT_EQ(lines(readFile(dir.file("bin/xdg-open.log"))),
        (std::vector<std::string>{"1", "https://example.invalid/log in?a=1&b=$x"}));
}

namespace {

TEST(ChildProcess, EnvironmentEntriesReachTheChildOnly)
{
    ::setenv("ZEL_TEST_KEPT", "ours", 1);
    ::setenv("ZEL_TEST_REPLACED", "ours", 1);
    // Another thread reads our environment all the while: it must never see the child's entries.
    std::atomic<bool> running{true};
    std::atomic<bool> leaked{false};
    std::thread reader([&] {
        while (running) {
            const char* value = ::getenv("ZEL_TEST_REPLACED");
            // Were the child's entries set in this process around the start, the reader would see
            // "child" or the added name for a moment.
            if (!value || std::string(value) != "ours" || ::getenv("ZEL_TEST_ADDED"))
                leaked = true;
        }
    });
    std::string output;
    // One start could slip past the reader by luck; repeating it gives the two threads more
    // chances to meet.
    for (int round = 0; round < 20; ++round) {
        ChildStart what = shell("echo \"$ZEL_TEST_KEPT/$ZEL_TEST_REPLACED/$ZEL_TEST_ADDED\"");
        // The first entry replaces an inherited variable and the second adds one; ZEL_TEST_KEPT is
        // not named and must come through unchanged.
        what.environment = {"ZEL_TEST_REPLACED=child", "ZEL_TEST_ADDED=C:\\Temp\\x"};
        what.captureOutput = true;
        ChildProcess child = ChildProcess::start(what);
        ASSERT_TRUE(child.readLine(output));
        EXPECT_TRUE(child.wait().succeeded());
    }
    running = false;
    reader.join();
    EXPECT_EQ(output, "ours/child/C:\\Temp\\x");
    EXPECT_FALSE(leaked);
    ::unsetenv("ZEL_TEST_KEPT");
    ::unsetenv("ZEL_TEST_REPLACED");
}

TEST(ChildProcess, WorkingFolderAndOutputLineByLine)
{
    TempDir dir;
    // Covers the ways a line can end: "\n", "\r\n" with the "\r" dropped, and "last" with no
    // newline at all. Standard error arrives in the same stream, in the order written.
    ChildStart what = shell("pwd; printf 'two\\r\\nthree\\n' ; printf 'err\\n' >&2; printf 'last'");
    what.workingFolder = dir.path();
    what.captureOutput = true;
    ChildProcess child = ChildProcess::start(what);
    std::vector<std::string> got;
    std::string line;
    while (child.readLine(line))
        got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{dir.path(), "two", "three", "err", "last"}));
    EXPECT_TRUE(child.wait().succeeded());
    // Reading on after the end stays a plain false, even once the child has been waited for.
    EXPECT_FALSE(child.readLine(line));

    what.workingFolder = dir.file("missing");
    // A missing working folder is reported as a start error, just as a missing program is.
    EXPECT_EQ(ChildProcess::start(what).wait().startError, ENOENT);
}

TEST(ChildProcess, StopRequestAndKill)
{
    // A child that ends cleanly on SIGTERM, and one that ignores it and only a kill ends.
    ChildStart polite = shell("trap 'exit 7' TERM; echo ready; while :; do sleep 0.01; done");
    polite.captureOutput = true;
    ChildProcess first = ChildProcess::start(polite);
    std::string line;
    // "ready" is printed after the trap is set. Without waiting for it, SIGTERM could arrive first
    // and end the shell by signal instead of with exit code 7.
    ASSERT_TRUE(first.readLine(line));
    EXPECT_TRUE(first.requestStop());
    const ChildOutcome stopped = first.wait();
    EXPECT_TRUE(stopped.exited);
    EXPECT_EQ(stopped.exitCode, 7);
    // The child has been reaped and its pid may be given to another process, so nothing may be
    // signalled any more.
    EXPECT_FALSE(first.requestStop());

    ChildStart stubborn = shell("trap '' TERM; echo ready; while :; do sleep 0.01; done");
    stubborn.captureOutput = true;
    ChildProcess second = ChildProcess::start(stubborn);
    ASSERT_TRUE(second.readLine(line));
    // True says only that the request was sent, not that the child obeys it.
    EXPECT_TRUE(second.requestStop());
    ChildOutcome outcome;
    // Gives the signal time to act, so that the child still running afterwards shows it was
    // ignored.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second.tryWait(outcome));
    EXPECT_TRUE(second.kill());
    outcome = second.wait();
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_EQ(outcome.signal, SIGKILL);
    EXPECT_FALSE(second.kill());
}

TEST(WindowsCommandLine, SplitsAsASetupProgramReadsIt)
{
    // Quotes group text and are dropped, and backslashes always stay as they are. So "Foo\" before
    // a closing quote keeps its backslash, and two backslashes before a quote stay two, unlike the
    // C runtime's rule, where a backslash escapes the quote. An empty pair of quotes is an
    // argument of its own, and an unclosed quote runs to the end.
    const struct {
        const char* text;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"\"C:\\Apps\\Setup.exe\" /s", {"C:\\Apps\\Setup.exe", "/s"}},
        {" TARGETDIR=\"C:\\Apps\\Foo\\\"", {"TARGETDIR=C:\\Apps\\Foo\\"}},
        {"\"C:\\a b\\Setup.exe\" /quiet TARGETDIR=\"C:\\Program Files\\X\\\" CONTENTDIR=\"\"",
            {"C:\\a b\\Setup.exe", "/quiet", "TARGETDIR=C:\\Program Files\\X\\", "CONTENTDIR="}},
        {"a\tb  c", {"a", "b", "c"}},
        {"\"\"", {""}},
        {"x\\\\\"y z\"", {"x\\\\y z"}},
        {"\"unterminated tail", {"unterminated tail"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitWindowsCommandLine(c.text), c.arguments) << c.text;
}

TEST(ChildProcess, OwnerExecuteOnlyForOwnRegularFiles)
{
    TempDir dir;
    const std::string setup = dir.file("Setup.exe");
    ASSERT_TRUE(writeFile(setup, "#!/bin/sh\nexit 3\n"));
    ::chmod(setup.c_str(), 0644);
    // Shows that the file cannot be started before the grant, so the exit code 3 further down is
    // the grant's doing.
    EXPECT_EQ(runChild(ChildStart{setup, {}}).startError, EACCES);
    EXPECT_EQ(grantOwnerExecute(setup), 0);
    struct stat info {};
    ::stat(setup.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0744u); // owner only: group and others gain nothing
    EXPECT_EQ(runChild(ChildStart{setup, {}}).exitCode, 3);

    const std::string link = dir.file("Link.exe");
    ASSERT_EQ(::symlink(setup.c_str(), link.c_str()), 0);
    // A link is refused even though it leads to a file of our own; a folder gives the same EINVAL,
    // while a missing name gives ENOENT.
    EXPECT_EQ(grantOwnerExecute(link), EINVAL);
    EXPECT_EQ(grantOwnerExecute(dir.path()), EINVAL);
    EXPECT_EQ(grantOwnerExecute(dir.file("missing.exe")), ENOENT);

    const std::string foreign = dir.file("Foreign.exe");
    ASSERT_TRUE(writeFile(foreign, "x"));
    ::chmod(foreign.c_str(), 0644);
    // Giving a file away needs privilege, so for an ordinary user chown fails and this part is
    // skipped. The choice between the two ids makes sure that the new owner is not the user
    // running the test; the group of -1 leaves the group alone.
    if (::chown(foreign.c_str(), ::geteuid() == 65534 ? 65533 : 65534, static_cast<gid_t>(-1)) == 0) {
        EXPECT_EQ(grantOwnerExecute(foreign), EPERM);
        ::stat(foreign.c_str(), &info);
        // A refusal must leave the mode untouched.
        EXPECT_EQ(info.st_mode & 0100, 0u);
    }
}

} // namespace

namespace {

TEST(ProcessStillRunning, RunningEndedZombieAndIdsThatAreNoProcess)
{
    EXPECT_TRUE(processStillRunning(static_cast<std::uint32_t>(::getpid())));
    EXPECT_TRUE(processStillRunning(1)); // another user's process answers EPERM: it runs

    // With exec, sleep takes over the shell's pid, so the kill below hits sleep itself and leaves
    // no orphan running.
    ChildProcess child = ChildProcess::start(shell("exec sleep 30"));
    ASSERT_TRUE(child.started());
    const auto pid = static_cast<std::uint32_t>(child.pid());
    EXPECT_TRUE(processStillRunning(pid));
    ASSERT_TRUE(child.kill());
    // Killed but not reaped yet: a zombie has ended.
    EXPECT_TRUE(waitUntil([pid] { return !processStillRunning(pid); }));
    // Reaping removes the zombie, so the same answer is now checked for a pid with no process
    // behind it.
    child.wait();
    EXPECT_FALSE(processStillRunning(pid));

    // As a signed pid, 4294967295 is -1 and 4294967294 is -2; kill() reads these and 0 as groups
    // of processes and could report them as running. 99999999 lies above the highest pid Linux
    // gives out.
    for (const std::uint32_t id : {0u, 4294967295u, 4294967294u, 99999999u})
        EXPECT_FALSE(processStillRunning(id)) << id;
}

} // namespace
