// The monitor in this process, with a clock of the test's own.
#include "AutorunMonitor.h"
#include "HushdockTimes.h"

#include "oslayer/Devices.h"
#include "oslayer/HostPath.h"
#include "oslayer/SystemRoot.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace zel::hushdock;
namespace hr = zel::os::hr;

namespace {

constexpr std::int64_t kSecond = 10000000; // 100 ns units
constexpr std::uint32_t kPid = 4242;

struct FakeMonitor {
    explicit FakeMonitor(HResult registration = hr::Ok)
    {
        MonitorEnvironment environment;
        environment.now = [this] { return now; };
        environment.processId = kPid;
        environment.postQuit = [this] { ++quits; };
        environment.registerRunning = [registration](const std::shared_ptr<zel::os::ComObject>&, std::uint32_t& cookie) {
            cookie = 7;
            return registration;
        };
        environment.revokeRunning = [this](std::uint32_t) { ++revokes; };
        environment.startWatchdog = false;
        monitor = std::make_shared<CAutorunMonitor>(environment);
        EXPECT_EQ(monitor->startMonitor(), hr::Ok);
    }

    std::int64_t now = 1000 * kSecond;
    int quits = 0;
    int revokes = 0;
    std::shared_ptr<CAutorunMonitor> monitor;
};

const std::int64_t kExpirySeconds = std::chrono::duration_cast<std::chrono::seconds>(kExpiry).count();

} // namespace

TEST(AutorunMonitor, StatesFollowTheWatchdogsChecksAndTheResets)
{
    FakeMonitor fake;
    CAutorunMonitor& m = *fake.monitor;
    EXPECT_EQ(m.InitializeMonitorAndResetWatchdog(), kNotStartedYet); // the watchdog has not checked yet
    EXPECT_EQ(m.CheckForTimeout(kPid + 1), hr::InvalidArg); // another process changes nothing
    EXPECT_EQ(m.state(), 0);

    struct Step {
        std::int64_t advanceSeconds;
        const char* call; // "check" or "init"
        HResult result;
        int state;
    };
    const Step steps[] = {
        {0, "check", hr::Ok, 1}, // the first check starts the monitor
        {0, "init", hr::Ok, 1}, // then the client's retry succeeds
        {kExpirySeconds - 1, "check", hr::Ok, 1}, // not yet expired
        {1, "check", hr::False, 2}, // first expiry: reset, state 2
        {1, "check", hr::False, 2}, // still timed out once
        {0, "init", hr::Ok, 1}, // a reset brings it back to running
        {kExpirySeconds, "check", hr::False, 2}, // first expiry again
        {kExpirySeconds, "check", hr::False, 3}, // second expiry: the server ends
        {0, "init", hr::Abort, 3}, // the caller drops its instance
    };
    for (const Step& step : steps) {
        fake.now += step.advanceSeconds * kSecond;
        const HResult result = std::string(step.call) == "check" ? m.CheckForTimeout(kPid)
                                                                 : m.InitializeMonitorAndResetWatchdog();
        EXPECT_EQ(result, step.result) << step.call << " after " << step.advanceSeconds << " s";
        EXPECT_EQ(m.state(), step.state) << step.call;
    }
    EXPECT_EQ(fake.quits, 1);

    EXPECT_EQ(m.TerminateServer(), hr::Ok);
    EXPECT_EQ(m.InitializeMonitorAndResetWatchdog(), hr::Abort);
    EXPECT_EQ(fake.quits, 2);
    fake.monitor->stop();
    EXPECT_EQ(fake.revokes, 1);
}

TEST(AutorunMonitor, AFailedRegistrationIsWhatInitializeAnswers)
{
    const HResult failure = static_cast<HResult>(0x8000FFFF);
    FakeMonitor fake(failure);
    CAutorunMonitor& m = *fake.monitor;
    EXPECT_EQ(m.CheckForTimeout(kPid), hr::Ok);
    EXPECT_EQ(m.InitializeMonitorAndResetWatchdog(), failure);
    EXPECT_EQ(m.InitializeMonitorAndResetWatchdog(), failure);
    fake.monitor->stop();
    EXPECT_EQ(fake.revokes, 0); // nothing was registered
}

TEST(AutorunMonitor, AutoPlayIsCancelledOnlyForTheMakersVirtualDrives)
{
    // F: the maker's drive (an image attached to the driver's device), G: an image of the system's own
    // service, C: the fixed system drive, Q: not there.
    ASSERT_TRUE(zel::os::makeHostFolders(zel::os::systemRoot() + "/mounts/F"));
    ASSERT_TRUE(zel::os::makeHostFolders(zel::os::systemRoot() + "/mounts/G"));
    std::string device;
    ASSERT_TRUE(zel::os::createRootDevice("CDROM", "{4D36E965-E325-11CE-BFC1-08002BE10318}", {"ZEL\\VirtualCd"}, device));
    ASSERT_TRUE(zel::os::attachDriveLetter(device, 'F'));

    FakeMonitor fake;
    CAutorunMonitor& m = *fake.monitor;
    struct Case {
        const char* path;
        HResult result;
    };
    const Case cases[] = {{"F:\\", hr::False}, {"G:\\", hr::Ok}, {"C:\\", hr::Ok}, {"Q:\\", hr::Ok},
        {"not a drive", hr::Ok}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fake.now += 100 * kSecond;
        const std::int64_t before = fake.now;
        EXPECT_EQ(m.AllowAutoPlay(c.path, 0, "LABEL", 1234), c.result);
        if (c.result == hr::False) {
            EXPECT_EQ(m.state(), 1);
            // The match reset the watchdog: a check right away finds no expiry.
            fake.now = before + (kExpirySeconds - 1) * kSecond;
            EXPECT_EQ(m.CheckForTimeout(kPid), hr::Ok);
        }
    }
    // An empty path asks about the current folder's drive: on a CD-ROM drive that is no drive at all.
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir((zel::os::systemRoot() + "/mounts/G").c_str()), 0);
    EXPECT_EQ(m.AllowAutoPlay("", 0, "", 0), hr::InvalidArg);
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(m.AllowAutoPlay("", 0, "", 0), hr::Ok);
    fake.monitor->stop();
}
