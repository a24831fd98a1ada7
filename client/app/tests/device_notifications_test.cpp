// The platform library's device broadcasts reach their listeners through the Qt event loop of the
// thread that started the library.
#include "startup/DeviceNotificationPump.h"

#include "gp/DeviceNotifications.h"
#include "gp/Library.h"
#include "oslayer/SystemRoot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <gtest/gtest.h>

#include <testsupport/WaitUntil.h>

#include <string>
#include <thread>

namespace {

// Writes each volume change as a sign, the drive letter and a space, so F arriving and leaving
// reads "+F -F ". The order of events is thus part of the comparison.
struct VolumeLog : ZEL::GP::DeviceNotificationListener {
    void onDeviceChange(bool) override {}
    void onDeviceInterfaceChange(bool, const zel::os::DeviceEvent&) override {}
    void onVolumeChange(bool removed, const char* driveLetter) override
    {
        text += std::string(removed ? "-" : "+") + *driveLetter + " ";
    }
    std::string text;
};

class DeviceNotifications : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion,
            ZEL::GP::kLibraryVersion));
        // The library gets the address of a member, so TearDown has to take it out again before
        // the fixture is destroyed.
        ZEL::GP::addDeviceNotificationListener(&m_log);
    }
    void TearDown() override
    {
        ZEL::GP::removeDeviceNotificationListener(&m_log);
        ZEL::GP::terminate();
    }

    // Runs the event loop until the log holds the text or the bound passes.
    bool waitForLog(const std::string& text)
    {
        // Compares the whole log and not a part of it, so an additional or repeated event makes
        // the wait fail. Events are processed between the checks because the notifications arrive
        // through this thread's loop.
        return zel::test::waitUntil([&] { return m_log.text == text; }, std::chrono::seconds(30),
            [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100); });
    }

    // The application refers to the count and the vector for its whole life, so they are declared
    // before it and outlive it.
    int m_argc = 1;
    char m_name[5] = "test";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_app{m_argc, m_argv};
    VolumeLog m_log;
};

} // namespace

TEST_F(DeviceNotifications, AMountedImageArrivesAndLeavesThroughTheEventLoop)
{
    zel::cloud::client::DeviceNotificationPump pump;
    ASSERT_TRUE(pump.isActive());
    // A folder named after a letter under "mounts" stands for a drive: creating it is the arrival,
    // removing it the departure.
    const QString mount = QString::fromStdString(zel::os::systemRoot() + "/mounts/F");
    ASSERT_TRUE(QDir().mkpath(mount));
    EXPECT_TRUE(waitForLog("+F ")) << m_log.text;
    ASSERT_TRUE(QDir(mount).removeRecursively());
    EXPECT_TRUE(waitForLog("+F -F ")) << m_log.text;
}

TEST_F(DeviceNotifications, ABroadcastFromAnotherThreadIsHandledOnThisOne)
{
    zel::cloud::client::DeviceNotificationPump pump;
    zel::os::DeviceEvent event;
    // Bit 0 stands for A, so G is bit 6 and H is bit 7, together 0xC0. The one event is reported
    // as two volume changes in the order of the letters.
    event.unitMask = (1u << ('G' - 'A')) | (1u << ('H' - 'A'));
    // The thread has ended before the wait begins, so the listener's entries can be awaited by
    // running the loop here.
    std::thread([event] { zel::os::broadcastDeviceEvent(event); }).join();
    EXPECT_TRUE(waitForLog("+G +H ")) << m_log.text;
}

TEST_F(DeviceNotifications, NothingIsServedWhenTheLibraryIsStopped)
{
    // Stopped before the pump is created, because the pump is expected to be inactive when it
    // finds no running library.
    ZEL::GP::terminate();
    zel::cloud::client::DeviceNotificationPump pump;
    EXPECT_FALSE(pump.isActive());
    // Started again with the listener registered, so that TearDown finds the state it expects to
    // undo.
    ASSERT_TRUE(ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion,
        ZEL::GP::kLibraryVersion));
    ZEL::GP::addDeviceNotificationListener(&m_log);
}
