// The real program on a fresh system root: its registration, and the server reached through the
// layer's activation from this process.
#include "AutorunMonitor.h"
#include "HushdockIds.h"

#include "oslayer/Com.h"
#include "oslayer/Devices.h"
#include "oslayer/HostPath.h"
#include "oslayer/Registry.h"
#include "oslayer/SystemRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sys/wait.h>
#include <thread>

using namespace zel::hushdock;
namespace hr = zel::os::hr;
using zel::os::Hive;
using zel::os::RegKeyPath;

namespace {

// A status of -1 means the program could not be started or did not exit by itself; a real exit
// status is 0 to 255, so the two cannot be confused.
struct ProgramRun {
    int status = -1;
    std::string out;
};

// Runs the program through the shell with one argument and captures its standard output; what it
// writes to stderr is not captured. Both parts are put in plain single quotes without escaping, so
// neither may contain a single quote.
ProgramRun runProgram(const std::string& program, const std::string& argument)
{
    ProgramRun run;
    FILE* pipe = ::popen(("'" + program + "' '" + argument + "'").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[256];
    // Reads to the end of the output before closing the pipe, so the program is not cut off while
    // it still writes. A line longer than the buffer arrives in pieces and is joined again here.
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.out += buffer;
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not the exit code: on Linux an exit with 3 arrives as 0x300 and
    // has to be unpacked. Death by a signal stays -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

RegKeyPath machine(const std::string& path) { return {Hive::LocalMachine, zel::os::RegistryView::View64, path}; }
RegKeyPath user(const std::string& path) { return {Hive::CurrentUser, zel::os::RegistryView::View64, path}; }

// Reads a value as text; with no name given it asks for the key's default value. A failed read
// answers a marker instead of an empty string, so that an absent value and an empty one stay apart
// in the comparisons.
std::string text(const RegKeyPath& key, const std::string& name = "")
{
    zel::os::RegValue value;
    if (zel::os::regQueryValue(key, name, value) != zel::os::RegError::Success)
        return "<missing>";
    return zel::os::regStringFromBytes(value.data);
}

bool exists(const RegKeyPath& key) { return zel::os::regKeyExists(key) == zel::os::RegError::Success; }

const std::string kClsidKey = std::string("CLSID\\") + kClsidAutorunMonitor;
// A full path under the hive, unlike kClsidKey, which needs the classes root put before it.
const std::string kCancel =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\CancelAutoplay\\CLSID";

HResult initialize(zel::os::ComProxy& proxy) { return proxy.call(method::InitializeMonitorAndResetWatchdog); }

// The arguments travel by position, so their order and types must match what the server reads:
// path, number, label, number.
HResult allowAutoPlay(zel::os::ComProxy& proxy, const std::string& path)
{
    zel::os::ComArgs args;
    args.putText(path).putUInt32(0).putText("LABEL").putUInt32(0);
    return proxy.call(method::AllowAutoPlay, args);
}

// Activates the monitor as the client does: retries its start every 10 ms, and drops an instance
// of a server that is ending (E_ABORT) for a new one.
std::unique_ptr<zel::os::ComProxy> startedMonitor()
{
    std::unique_ptr<zel::os::ComProxy> proxy;
    // Starting with "not started yet" makes the loop run at least once and keeps the final check
    // failing if the deadline passes first.
    HResult result = kNotStartedYet;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (result != hr::Ok && std::chrono::steady_clock::now() < deadline) {
        if (!proxy) {
            const HResult created = zel::os::createInstance(kClsidAutorunMonitor, kIidAutorunMonitor, proxy);
            EXPECT_EQ(created, hr::Ok) << zel::os::lastComError();
            if (created != hr::Ok)
                return nullptr;
        }
        result = initialize(*proxy);
        EXPECT_TRUE(result == hr::Ok || result == kNotStartedYet || result == hr::Abort) << result;
        // Only an ending server costs the instance: the next round then activates a new one. After
        // "not started yet" the same proxy is kept and asked again.
        if (result == hr::Abort)
            proxy.reset();
        if (result != hr::Ok)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(result, hr::Ok);
    return proxy;
}

// Waits until the server has gone from the running-object table; the time it took.
std::chrono::milliseconds timeUntilGone(std::chrono::milliseconds bound)
{
    const auto start = std::chrono::steady_clock::now();
    // Polls about every 20 ms, so the time can come out slightly too long. If the server never
    // goes, the answer is at least `bound`, which the caller must treat as a failure.
    while (std::chrono::steady_clock::now() - start < bound) {
        std::unique_ptr<zel::os::ComProxy> probe;
        if (zel::os::getRunningObject(kClsidAutorunMonitor, probe) == hr::ObjectNotRunning)
            break;
        // Lets go of the server before sleeping, so that the poll holds no proxy to it between two
        // looks.
        probe.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

} // namespace

TEST(HushdockProgram, RegistersAndUnregistersPerMachineAndPerUser)
{
    const ProgramRun registered = runProgram(HUSHDOCK_PROGRAM, "/RegServer");
    EXPECT_EQ(registered.status, 0);
    EXPECT_EQ(registered.out, "HRESULT 0x00000000\n");
    const std::string root = "SOFTWARE\\Classes\\";
    // The registry holds Windows paths, while the build gives the program's host path; the
    // expected values need the converted form.
    const std::string module = zel::os::fromHostPath(HUSHDOCK_PROGRAM);
    const struct {
        std::string key, name, value;
    } values[] = {
        {"AppID\\{9EEEBCFE-FC14-485F-924F-6F85EEBB0E2B}", "", "Hushdock"},
        {"AppID\\Hushdock.EXE", "AppID", "{9EEEBCFE-FC14-485F-924F-6F85EEBB0E2B}"},
        {"Hushdock.AutorunMonitor.1", "", "AutorunMonitor Class"},
        {"Hushdock.AutorunMonitor.1\\CLSID", "", kClsidAutorunMonitor},
        {"Hushdock.AutorunMonitor", "", "AutorunMonitor Class"},
        {"Hushdock.AutorunMonitor\\CLSID", "", kClsidAutorunMonitor},
        {"Hushdock.AutorunMonitor\\CurVer", "", "Hushdock.AutorunMonitor.1"},
        {kClsidKey, "", "AutorunMonitor Class"},
        {kClsidKey + "\\ProgID", "", "Hushdock.AutorunMonitor.1"},
        {kClsidKey + "\\VersionIndependentProgID", "", "Hushdock.AutorunMonitor"},
        {kClsidKey + "\\LocalServer32", "", module},
        {kClsidKey + "\\TypeLib", "", kTypeLibId},
        {std::string("TypeLib\\") + kTypeLibId + "\\1.0", "", "Hushdock 1.0 Type Library"},
        {std::string("TypeLib\\") + kTypeLibId + "\\1.0\\0\\win64", "", module},
        {std::string("Interface\\") + kIidAutorunMonitor, "", "IAutorunMonitor"},
        {std::string("Interface\\") + kIidAutorunMonitorInternal, "", "IZELAutorunMonitorInternal"},
        {std::string("Interface\\") + kIidAutorunMonitor + "\\TypeLib", "", kTypeLibId},
    };
    for (const auto& v : values)
        EXPECT_EQ(text(machine(root + v.key), v.name), v.value) << v.key;
    zel::os::RegValue flags;
    // ROTFlags is a DWORD, so it is compared as raw bytes; text() would misread it. The 0 is the
    // success code.
    ASSERT_EQ(zel::os::regQueryValue(machine(root + "AppID\\{9EEEBCFE-FC14-485F-924F-6F85EEBB0E2B}"), "ROTFlags", flags), 0);
    EXPECT_EQ(flags.data, zel::os::regDwordBytes(1));
    // An absent value would read as "<missing>", so this also fails when the value was not written
    // at all.
    EXPECT_EQ(text(machine(kCancel), "743A444F-0927-4AA3-9873-F87B2479782A"), "");
    // Registering per machine must leave the user's classes untouched; the per-user part below
    // checks the reverse.
    EXPECT_FALSE(exists(user("Software\\Classes\\" + kClsidKey)));

    // The four switches in this test differ in prefix and in case, so both "/" and "-" and any mix
    // of letters have to be accepted.
    EXPECT_EQ(runProgram(HUSHDOCK_PROGRAM, "-unregserver").status, 0);
    for (const char* gone : {"Hushdock.AutorunMonitor.1", "Hushdock.AutorunMonitor", "AppID\\Hushdock.EXE",
             "AppID\\{9EEEBCFE-FC14-485F-924F-6F85EEBB0E2B}", "TypeLib\\{E54B1F3B-FDF7-4143-9B8E-3F4F7D21E675}"})
        EXPECT_FALSE(exists(machine(root + gone))) << gone;
    EXPECT_FALSE(exists(machine(root + kClsidKey)));
    // These parent keys are shared with other programs. Unregistering may remove its own subkeys
    // and its own value in them, but not the keys themselves.
    EXPECT_TRUE(exists(machine(root + "AppID")));
    EXPECT_TRUE(exists(machine(kCancel)));
    EXPECT_EQ(text(machine(kCancel), "743A444F-0927-4AA3-9873-F87B2479782A"), "<missing>");

    // Per user: the same entries under the user's classes.
    EXPECT_EQ(runProgram(HUSHDOCK_PROGRAM, "-RegServerPerUser").status, 0);
    EXPECT_EQ(text(user("Software\\Classes\\" + kClsidKey + "\\LocalServer32")), module);
    EXPECT_FALSE(exists(machine(root + kClsidKey)));
    EXPECT_EQ(runProgram(HUSHDOCK_PROGRAM, "/unregserverperuser").status, 0);
    EXPECT_FALSE(exists(user("Software\\Classes\\" + kClsidKey)));
}

TEST(HushdockServer, AnUnregisteredClassFailsAtOnce)
{
    std::unique_ptr<zel::os::ComProxy> proxy;
    const auto start = std::chrono::steady_clock::now();
    // Relies on a system root where no earlier test has left the class registered.
    EXPECT_EQ(zel::os::createInstance(kClsidAutorunMonitor, kIidAutorunMonitor, proxy), hr::ClassNotRegistered);
    // Nothing was started and waited for (that wait is bounded by ten seconds).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(proxy, nullptr);
}

// Follows one server through its life: activation, lookup by the shell, termination, and
// replacement by a second one.
TEST(HushdockServer, ActivatedServesTheShellAndEndsWhenTerminated)
{
    // Registers the build with the divided times. Activation starts whatever program LocalServer32
    // names, so this choice decides which server the test gets.
    ASSERT_EQ(runProgram(HUSHDOCK_FASTCLOCK, "/RegServer").status, 0);
    ASSERT_TRUE(zel::os::makeHostFolders(zel::os::systemRoot() + "/mounts/F"));
    std::string device;
    // The hardware id is what marks F: as the maker's drive; the CDROM class alone would not
    // cancel AutoPlay.
    ASSERT_TRUE(zel::os::createRootDevice("CDROM", "{4D36E965-E325-11CE-BFC1-08002BE10318}", {"ZEL\\VirtualCd"}, device));
    ASSERT_TRUE(zel::os::attachDriveLetter(device, 'F'));

    std::unique_ptr<zel::os::ComProxy> monitor = startedMonitor();
    ASSERT_NE(monitor, nullptr);

    // The shell finds the handler in the running-object table.
    std::unique_ptr<zel::os::ComProxy> handler;
    ASSERT_EQ(zel::os::getRunningObject(kClsidAutorunMonitor, handler), hr::Ok);
    // The same class id leads to two interfaces: activation gave the client IAutorunMonitor, while
    // the running-object table hands out the shell's cancel interface.
    EXPECT_EQ(handler->interfaceId(), kIidQueryCancelAutoPlay);
    // S_FALSE cancels AutoPlay and S_OK lets it go on, so a plain "succeeded" test could not tell
    // these two answers apart.
    EXPECT_EQ(allowAutoPlay(*handler, "F:\\"), hr::False);
    EXPECT_EQ(allowAutoPlay(*handler, "C:\\"), hr::Ok);
    std::unique_ptr<zel::os::ComProxy> other;
    EXPECT_EQ(handler->queryInterface("{11111111-2222-3333-4444-555555555555}", other), hr::NoInterface);
    handler.reset();

    EXPECT_EQ(monitor->call(method::TerminateServer), hr::Ok);
    // The server still answers calls after it was told to end, but with E_ABORT. This is the
    // answer on which startedMonitor drops its instance.
    EXPECT_EQ(initialize(*monitor), hr::Abort);
    monitor.reset();

    // The next activation reaches a new server, whose monitor starts afresh.
    std::unique_ptr<zel::os::ComProxy> again = startedMonitor();
    ASSERT_NE(again, nullptr);
    // Ends the second server as well, instead of leaving it running until it expires.
    EXPECT_EQ(again->call(method::TerminateServer), hr::Ok);
}

// Two expiries take at least 1.2 s here, so one takes 600 ms. The sleep of 900 ms therefore ends
// after the first expiry and before the second, when a reset can still bring the monitor back to
// running.
TEST(HushdockServer, EndsByItselfTwoExpiriesAfterTheLastReset)
{
    ASSERT_EQ(runProgram(HUSHDOCK_FASTCLOCK, "/RegServer").status, 0);
    std::unique_ptr<zel::os::ComProxy> monitor = startedMonitor();
    ASSERT_NE(monitor, nullptr);
    // A reset after one expiry postpones the end: it comes two expiries (1.2-1.5 s here) after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    ASSERT_EQ(initialize(*monitor), hr::Ok);
    const std::chrono::milliseconds gone = timeUntilGone(std::chrono::seconds(5));
    // Had the reset not counted, the server would end 1.2 to 1.5 s after its start, only 0.3 to
    // 0.6 s after this point, and would miss the lower bound. A server that never ends gives about
    // 5 s and misses the upper one.
    EXPECT_GE(gone.count(), 1150);
    EXPECT_LE(gone.count(), 2500);
}
