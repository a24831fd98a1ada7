#include "gp/DeviceNotifications.h"
#include "gp/Library.h"
#include "gp/Path.h"
#include "gp/VolumeInfo.h"

#include "support/DriveC.h"

#include "oslayer/SystemRoot.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <poll.h>
#include <unistd.h>

using namespace ZEL::GP;

namespace {

// A machine with an extra fixed drive D: configured before the library starts.
class Volumes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("ZEL_DRIVES", ("D=" + m_data.path()).c_str(), 1);
        ASSERT_TRUE(initialize(fourCC("Orva"), "Orvane", kInterfaceVersion, kLibraryVersion));
    }
    void TearDown() override
    {
        if (isInitialized())
            terminate();
        ::unsetenv("ZEL_DRIVES");
    }

    static std::string roots()
    {
        std::string text;
        VolumeEntry entry;
        for (int i = 0; VolumeInfo::entry(i, entry); ++i)
            text += entry.root + std::to_string(entry.type) + " ";
        return text;
    }

    static zel::os::DeviceEvent volumeEvent(std::uint32_t code, std::uint32_t mask)
    {
        zel::os::DeviceEvent event;
        event.event = code;
        event.deviceType = zel::os::DeviceKind::Volume;
        event.unitMask = mask;
        return event;
    }

    zel::test::TempDir m_data;
    zel::test::TempDir m_usb;
};

// Records what the window hands to it; may take itself out of the list on its first call.
struct RecordingListener : DeviceNotificationListener {
    explicit RecordingListener(std::string* log, bool leaves = false)
        : log(log)
        , leaves(leaves)
    {
    }
    void onDeviceChange(bool removed) override
    {
        *log += removed ? "change-removed " : "change ";
        if (leaves)
            removeDeviceNotificationListener(this);
    }
    void onDeviceInterfaceChange(bool, const zel::os::DeviceEvent&) override { *log += "interface "; }
    void onVolumeChange(bool removed, const char* driveLetter) override
    {
        *log += std::string(removed ? "-" : "+") + *driveLetter + " ";
    }
    std::string* log;
    bool leaves;
};

} // namespace

TEST_F(Volumes, TableFromTheDriveTable)
{
    EXPECT_EQ(roots(), "C:1 D:1 Z:1 ");
    VolumeEntry entry;
    EXPECT_TRUE(VolumeInfo::findDrive(Path("d:\\music\\"), entry));
    EXPECT_EQ(entry.root, "D:");
    EXPECT_EQ(entry.letter, 'D');
    EXPECT_FALSE(VolumeInfo::findDrive(Path("music\\"), entry));
    EXPECT_FALSE(VolumeInfo::findDrive(Path("\\\\server\\share\\x"), entry));
    EXPECT_FALSE(VolumeInfo::entry(3, entry));

    ASSERT_TRUE(VolumeInfo::entry(0, entry));
    EXPECT_GT(entry.totalKiB(), 0u);
    EXPECT_GT(entry.freeKiB(), 0u);
    EXPECT_LE(entry.freeKiB(), entry.totalKiB());
    EXPECT_EQ(volumeInformation(Path("C:\\x")), 4);
    EXPECT_EQ(volumeInformation(Path("\\\\server\\share\\x")), 0);
    EXPECT_EQ(volumeInformation(Path("Q:\\x")), 0);
}

TEST_F(Volumes, MountedImageArrivesAndGoesAway)
{
    const std::string mount = zel::os::systemRoot() + "/mounts/F";
    ASSERT_TRUE(zel::test::writeFile(mount + "/setup.exe", "MZ"));
    EXPECT_FALSE(Path("F:\\setup.exe").exists()); // not in the table until the arrival is handled

    processPendingDeviceEvents();
    EXPECT_EQ(roots(), "C:1 D:1 F:2 Z:1 ");
    EXPECT_TRUE(Path("F:\\setup.exe").exists());
    VolumeEntry image;
    ASSERT_TRUE(VolumeInfo::findDrive(Path("F:"), image));
    EXPECT_EQ(image.freeKiB(), 0u);
    EXPECT_EQ(volumeInformation(Path("F:\\")), 6);

    zel::test::removeTree(mount);
    processPendingDeviceEvents();
    EXPECT_EQ(roots(), "C:1 D:1 Z:1 ");
}

TEST_F(Volumes, AddedDriveIsAnnouncedByABroadcast)
{
    ::setenv("ZEL_DRIVES", ("D=" + m_data.path() + ";E=" + m_usb.path()).c_str(), 1);
    ASSERT_TRUE(zel::test::writeFile(m_usb.file("track.wav"), "RIFF"));
    EXPECT_FALSE(Path("E:\\track.wav").exists());

    const int handle = deviceNotificationWaitHandle();
    pollfd waiting{handle, POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 0), 0);
    zel::os::broadcastDeviceEvent(volumeEvent(zel::os::DeviceEventCode::Arrival, 1u << ('E' - 'A')));
    EXPECT_EQ(::poll(&waiting, 1, 0), 1); // the owner's event loop wakes up

    processPendingDeviceEvents();
    EXPECT_EQ(roots(), "C:1 D:1 E:1 Z:1 ");
    EXPECT_TRUE(Path("E:\\track.wav").exists());

    // A removal takes the entry out without a scan; other letters stay.
    zel::os::broadcastDeviceEvent(volumeEvent(zel::os::DeviceEventCode::RemoveComplete, 1u << ('E' - 'A')));
    processPendingDeviceEvents();
    EXPECT_EQ(roots(), "C:1 D:1 Z:1 ");
    EXPECT_FALSE(Path("E:\\track.wav").exists());
}

TEST_F(Volumes, ListenersGetEachLetterAndInterfaceEvents)
{
    std::string log;
    RecordingListener first(&log, true);
    RecordingListener second(&log);
    addDeviceNotificationListener(&first);
    addDeviceNotificationListener(&second);

    zel::os::DeviceEvent interface;
    interface.deviceType = zel::os::DeviceKind::DeviceInterface;
    zel::os::broadcastDeviceEvent(interface);
    // The first listener leaves during its call; its successor is not skipped.
    processPendingDeviceEvents();
    EXPECT_EQ(log, "change change interface ");

    log.clear();
    zel::os::broadcastDeviceEvent(volumeEvent(zel::os::DeviceEventCode::RemoveComplete, (1u << 6) | (1u << 3)));
    zel::os::broadcastDeviceEvent(volumeEvent(0x0007, 1u << 6)); // neither arrival nor removal
    zel::os::DeviceEvent other = volumeEvent(zel::os::DeviceEventCode::Arrival, 0);
    other.deviceType = 3;
    zel::os::broadcastDeviceEvent(other);
    processPendingDeviceEvents();
    EXPECT_EQ(log, "-D -G change ");
    removeDeviceNotificationListener(&second);

    // The removal reached the table through the library's own listener.
    EXPECT_EQ(roots(), "C:1 Z:1 ");
}

TEST_F(Volumes, WindowTitleNamesTheApplication)
{
    EXPECT_EQ(deviceNotificationWindowTitle(), "ZEL-Orva-DeviceNotificationWindow");
    terminate();
    EXPECT_EQ(deviceNotificationWaitHandle(), -1);
    EXPECT_EQ(VolumeInfo::count(), 0);
    ASSERT_TRUE(initialize(0x4F017661, nullptr, kInterfaceVersion, kLibraryVersion));
    EXPECT_EQ(deviceNotificationWindowTitle(), "ZEL-O?va-DeviceNotificationWindow");
}
