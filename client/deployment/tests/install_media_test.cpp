// Install media: the descriptor's checks, media found on configured drives and through device
// messages, locking; the application-location check on a mounted image.
#include "MediumBytes.h"
#include "MediumDescriptor.h"
#include "RealApplicationLocationCheck.h"
#include "VolumeMonitor.h"
#include "VolumeMonitorImpl.h"

#include "oslayer/DeviceEvents.h"
#include "oslayer/SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace zel::cloud::client::test {
namespace {

// Follows a medium descriptor from raw bytes to a reported medium. Here the parser's outcome
// becomes a text, empty for success, so that the tests can compare exact messages. The
// InstallMedia fixture writes such bytes to medium.wkm on the drives E and F; a monitor reads them
// during a scan or on a device message, answers with mediaConnected or mediaRemoved and keeps a
// lock flag for each volume. The last test stands apart and checks the status given for program
// paths on different volumes.
std::string failureOf(const QByteArray& bytes)
{
    try {
        parseMediumDescriptorFile(bytes);
        return {};
    } catch (const std::exception& error) {
        return error.what();
    }
}

TEST(MediumDescriptor, Checks)
{
    const std::string payload = mediumPayload();
    struct Case {
        const char* what;
        QByteArray bytes;
        std::string failure;
    };
    // The rows also fix the order of the checks: version 2 with a wrong magic reports the version,
    // so the version is looked at before the magic. In the overflow row 0xFFFF + 0xFFFFFFFF is
    // 0x10000FFFE, which 32 bits would cut down to 65534; the sum has to be formed in a wider type
    // to be compared properly.
    const Case cases[] = {
        {"15 bytes", descriptor(payload).left(15), "Missing or incomplete header."},
        {"version 2", descriptor(payload, 2), "Unsupported version."},
        {"version 2 before the magic", descriptor(payload, 2, false), "Unsupported version."},
        {"a wrong magic", descriptor(payload, 1, false), "Magic number does not match."},
        {"lengths that fit exactly", descriptor(payload), ""},
        {"one byte short", descriptor(payload).left(int(16 + payload.size() - 1)), "Header and data lengths do not match"},
        {"lengths that would overflow 32 bits", descriptor(payload, 1, true, 0xFFFF, 0xFFFFFFFF),
            "Header and data lengths do not match"},
        {"a payload missing the bundle version", descriptor(mediumPayload(false)), "Could not deserialize protobuf data."},
        {"an artifact missing its type", descriptor(mediumPayload(true, false)), "Could not deserialize protobuf data."},
        {"a UPID of 31 digits", descriptor(mediumPayload(true, true, kBundle.substr(1))),
            "input string cannot be interpreted as UUID (must contain exactly 32 hex digits)"},
        {"version 0", descriptor(payload, 0), ""},
    };
    // The trace adds the row's label to a failure, since the compared messages alone do not tell
    // which row it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.bytes), c.failure);
    }
}

TEST(MediumDescriptor, BytesAfterTheDataArePartOfThePayload)
{
    const std::string payload = mediumPayload();
    // Declared shorter than it is: the rest still belongs to the message, so it must parse.
    EXPECT_EQ(failureOf(descriptor(payload, 1, true, 16, 4)), "");
    // The reverse case: the declared length is right, but one byte follows the data. It is parsed
    // along with the rest, and 0xFF opens a protobuf varint that never ends, so the whole message
    // fails.
    EXPECT_EQ(failureOf(descriptor(payload + "\xff", 1, true, 16, qint64(payload.size()))),
        "Could not deserialize protobuf data.");
    const MediaDescriptorInfo medium = parseMediumDescriptorFile(descriptor(payload));
    EXPECT_EQ(medium.bundleUpid.toString(), kBundle);
    EXPECT_EQ(medium.bundleVersion.toString(4), "2.1.0.0");
    // Stops the test here if the list is empty, because the next lines read element 0.
    ASSERT_EQ(medium.localArtifacts.size(), 1);
    EXPECT_EQ(medium.localArtifacts[0].upid.toString(), kArtifact);
    EXPECT_EQ(medium.localArtifacts[0].version.toString(4), "1.0.3.0");
    // The path stays relative to the volume and keeps its spaces, quotes and ampersand unescaped.
    EXPECT_EQ(medium.localArtifacts[0].filePath, L"Installers/Setup \"A\" & B.exe");
}

// Drives of the test's machine configured through ZEL_DRIVES, each a host folder.
class InstallMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QSignalSpy can only store the signal's argument for value<>() if the type is known to
        // Qt's meta-type system.
        qRegisterMetaType<MediaDescriptorInfo>("MediaDescriptorInfo");
        QDir().mkpath(root.filePath("E"));
        QDir().mkpath(root.filePath("F"));
        ::setenv("ZEL_DRIVES", ("E=" + root.filePath("E") + ";F=" + root.filePath("F")).toUtf8().constData(), 1);
    }
    // The environment belongs to the whole process, so without this a later test would still see
    // drives whose temporary folder is gone.
    void TearDown() override { ::unsetenv("ZEL_DRIVES"); }

    // Replaces an earlier descriptor on the drive. The file is closed when the function returns,
    // so a scan that follows reads complete bytes.
    void writeDescriptor(const QString& drive, const QByteArray& bytes)
    {
        QFile file(root.filePath(drive + "/medium.wkm"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Each test gets its own fixture object and so its own empty folder, which is deleted with it.
    QTemporaryDir root;
};

TEST_F(InstallMedia, ConfiguredDrivesAreFoundOnceAndLeaveWhenTheDescriptorGoes)
{
    writeDescriptor("E", descriptor(mediumPayload()));
    writeDescriptor("F", descriptor(mediumPayload()).left(15)); // a broken descriptor is no medium
    VolumeMonitor monitor;
    QSignalSpy connected(&monitor, &IVolumeMonitor::mediaConnected);
    QSignalSpy removed(&monitor, &IVolumeMonitor::mediaRemoved);
    monitor.checkAllVolumes();
    ASSERT_EQ(connected.count(), 1);
    const auto medium = connected.at(0).at(0).value<MediaDescriptorInfo>();
    EXPECT_EQ(medium.volume, "E:/");
    // A medium that was just found starts out locked, without a call to lockVolume.
    EXPECT_TRUE(medium.locked);
    EXPECT_EQ(monitor.mediaCount(), 1);
    EXPECT_EQ(monitor.lockedVolumeCount(), 1);

    monitor.checkAllVolumes();
    EXPECT_EQ(connected.count(), 1) << "a known medium is not reported again";

    // Unlocking before the removal makes the flag differ from its initial value, so the removal
    // signal below shows that it carries the current state.
    monitor.unlockVolume("E:/");
    EXPECT_EQ(monitor.lockedVolumeCount(), 0);
    monitor.lockVolume("Q:/"); // unknown: ignored
    QFile::remove(root.filePath("E/medium.wkm"));
    monitor.checkAllVolumes();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_FALSE(removed.at(0).at(0).value<MediaDescriptorInfo>().locked) << "the flag as it was at removal";
    EXPECT_EQ(monitor.mediaCount(), 0);

    writeDescriptor("E", descriptor(mediumPayload()));
    monitor.checkAllVolumes();
    // Empties the list while the descriptor is still on the drive, so the next scan meets the
    // medium as a new one.
    monitor.forgetMedia();
    EXPECT_EQ(monitor.mediaCount(), 0);
    monitor.checkAllVolumes();
    // One report for the first find, one after the descriptor was written again and one after
    // forgetting make 3.
    EXPECT_EQ(connected.count(), 3) << "forgotten media are reported again";
    EXPECT_EQ(removed.count(), 1) << "forgetting emits nothing";
}

TEST_F(InstallMedia, DeviceMessages)
{
    writeDescriptor("E", descriptor(mediumPayload()));
    writeDescriptor("F", descriptor(mediumPayload()));
    VolumeMonitorImpl monitor;
    // The filter is a child object of the monitor, so the test can hand it messages directly
    // without a native event loop.
    VolumeMonitorEventFilter* filter = monitor.findChild<VolumeMonitorEventFilter*>();
    ASSERT_TRUE(filter);
    QSignalSpy connected(&monitor, &VolumeMonitorImpl::mediaConnected);
    QSignalSpy removed(&monitor, &VolumeMonitorImpl::mediaRemoved);
    // Sends one message through the filter. The mask comes before the kind in the parameters, but
    // after it in the event. The filter must return false even for messages it acts on, so that
    // others still receive them.
    const auto send = [&](std::uint32_t code, std::uint32_t mask, std::uint32_t kind = os::DeviceKind::Volume,
                          const char* type = os::kDeviceEventNativeType) {
        os::DeviceEvent event{code, kind, mask};
        long result = 0;
        EXPECT_FALSE(filter->nativeEventFilter(type, &event, &result)) << "never consumed";
    };
    // Bit n stands for the letter n places after A, so E is bit 4 and F is bit 5.
    const std::uint32_t e = 1u << 4, f = 1u << 5;
    // Two messages that must be ignored although both drives hold a valid descriptor: the first
    // has the wrong device kind, the second the wrong native event type.
    send(os::DeviceEventCode::Arrival, e | f, os::DeviceKind::DeviceInterface);
    send(os::DeviceEventCode::Arrival, e | f, os::DeviceKind::Volume, "other_event_type");
    EXPECT_EQ(connected.count(), 0);
    send(os::DeviceEventCode::Arrival, e | f);
    ASSERT_EQ(connected.count(), 1) << "only the lowest drive of a message";
    EXPECT_EQ(connected.at(0).at(0).value<MediaDescriptorInfo>().volume, "E:/");
    monitor.checkAllVolumes();
    EXPECT_EQ(connected.count(), 2) << "the scan adds F: only";
    send(os::DeviceEventCode::RemoveComplete, 0); // no drive bit: Z:, never a medium here
    // Z is bit 25, so bit 26 names no drive and H, bit 7, is the one left to look up.
    send(os::DeviceEventCode::RemoveComplete, 1u << 26 | 1u << 7); // H: is unknown
    EXPECT_EQ(removed.count(), 0);
    // Set before the message, because the removal signal reports the flag the medium had when it
    // went.
    monitor.setVolumeLocked("F:/", true);
    send(os::DeviceEventCode::RemoveComplete, f);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<MediaDescriptorInfo>().volume, "F:/");
    EXPECT_TRUE(removed.at(0).at(0).value<MediaDescriptorInfo>().locked);
}

TEST_F(InstallMedia, AHugeDescriptorIsRefusedUnread)
{
    QByteArray bytes = descriptor(mediumPayload());
    // As many zeros as the limit allows come on top of the descriptor, so the file is over the
    // limit by the descriptor's whole length.
    bytes.append(QByteArray(int(kMaximumMediumDescriptorSize), '\0'));
    writeDescriptor("E", bytes);
    VolumeMonitor monitor;
    QSignalSpy connected(&monitor, &IVolumeMonitor::mediaConnected);
    monitor.checkAllVolumes();
    EXPECT_EQ(connected.count(), 0);
}

TEST(ApplicationLocation, ReadOnlyVolumesGiveOne)
{
    // A folder below the mounts folder is a mounted image, read-only like a CD.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(os::systemRoot() + "/mounts/D")));
    // Only the folder for D is created, not Setup.exe: the status depends on the volume and does
    // not need the file to exist.
    EXPECT_EQ(RealApplicationLocationCheck("D:\\Setup.exe").status(), 1);
    EXPECT_EQ(RealApplicationLocationCheck("C:\\Program Files\\Orvane\\Orvane.exe").status(), 2);
    EXPECT_EQ(RealApplicationLocationCheck("Q:\\Orvane.exe").status(), 1) << "a volume that cannot be queried";
}

} // namespace
} // namespace zel::cloud::client::test
