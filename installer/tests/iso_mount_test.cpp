/*
 * Mounts ISO images and checks the result from outside, through the drive table, device events and
 * the files on the mounted drive. Images are written with writeIso below the test's system root
 * and attached either directly through createVirtualDisk or by a whole Installer run. The mount
 * tests count on D: being the first free letter, so a disk or installer has to be destroyed before
 * D: is expected to be absent. Separate tests check the driver's request and reply bytes, path
 * conversion and error mapping without mounting anything.
 */
#include "Fixtures.h"
#include "InstallOutcome.h"
#include "installer/Installer.h"
#include "isomount/VirtualDiskImpl.h"

#include <oslayer/DeviceEvents.h>
#include <oslayer/Drives.h>
#include <oslayer/SystemRoot.h>
#include <testsupport/TempDir.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <poll.h>
#include <sys/stat.h>

using namespace zel::installer;
using namespace zel::installer::fixtures;
using namespace zel::isomount;

namespace {

// A failed ASSERT_TRUE leaves just this helper; the calling test goes on with the old version
// text.
void setWindowsVersion(const std::string& text)
{
    ASSERT_TRUE(zel::test::writeFile(zel::os::systemRoot() + "/windows-version", text));
}

// Waits in slices of 100 ms until enough events have come or five seconds have passed. The result
// can be shorter than wanted after a timeout, or longer because a batch is taken whole, so callers
// check the size before indexing.
std::vector<zel::os::DeviceEvent> eventsWithin(zel::os::DeviceNotificationReceiver& receiver, std::size_t wanted)
{
    std::vector<zel::os::DeviceEvent> events;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (events.size() < wanted && std::chrono::steady_clock::now() < end) {
        pollfd wait{receiver.waitHandle(), POLLIN, 0};
        ::poll(&wait, 1, 100);
        for (const auto& event : receiver.takeEvents())
            events.push_back(event);
    }
    return events;
}

std::vector<ArchiveEntry> setupImage(const std::string& behaviour)
{
    // 5000 bytes fill two 2048-byte ISO sectors and 904 bytes of a third, so a size rounded to
    // sectors would show. The "etc" link points outside the image on purpose.
    return {{"Setup.exe", standinBytes()},
        {"standin.json", behaviour},
        {"Data/", "", "", true},
        {"Data/sample.bin", std::string(5000, 's')},
        {"etc", "", "/etc"}};
}

TEST(IsoMount, SystemServiceAttachesAReadOnlyDrive)
{
    ASSERT_TRUE(writeIso(hostC("dl/Product.iso"), setupImage("{}")));
    // The receiver has to exist before the first mount, or the arrival of D: would be missed.
    zel::os::DeviceNotificationReceiver receiver;
    ASSERT_TRUE(receiver.isValid());
    {
        auto disk = createVirtualDisk(windowsC("dl/Product.iso"));
        ASSERT_NE(dynamic_cast<VirtualDiskImplWindowsDriver*>(disk.get()), nullptr);
        ASSERT_TRUE(disk->mount());
        EXPECT_EQ(disk->mountPath, L"D:\\");
        const auto drive = zel::os::driveFor('D');
        ASSERT_TRUE(drive);
        EXPECT_EQ(drive->kind, zel::os::DriveKind::Optical);
        struct stat info {};
        ASSERT_EQ(::stat((drive->hostRoot + "/Data/sample.bin").c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 5000);
        EXPECT_EQ(info.st_mode & 0222, 0u); // read-only
        // lstat looks at the entry itself, so a failure means that no entry is there, not merely
        // that a link's target could not be reached.
        EXPECT_NE(::lstat((drive->hostRoot + "/etc").c_str(), &info), 0); // a link is nothing here

        // A second image gets the next letter.
        ASSERT_TRUE(writeIso(hostC("dl/Other.iso"), {{"a.txt", "a"}}));
        auto other = createVirtualDisk(windowsC("dl/Other.iso"));
        ASSERT_TRUE(other->mount());
        EXPECT_EQ(other->mountPath, L"E:\\");
        EXPECT_TRUE(other->unmount());
        // A second unmount reports false, because nothing is attached any more. E: goes here and
        // D: at the end of the block, which fixes the order of the removal events checked below.
        EXPECT_FALSE(other->unmount());
    }
    // Destroyed while attached: detached.
    EXPECT_FALSE(zel::os::driveFor('D'));
    const auto events = eventsWithin(receiver, 4);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].event, zel::os::DeviceEventCode::Arrival);
    // Bit 0 of the mask is A:, so D: is 1 << 3 = 8 and E: is 1 << 4 = 16.
    EXPECT_EQ(events[0].unitMask, 1u << ('D' - 'A'));
    EXPECT_EQ(events[1].unitMask, 1u << ('E' - 'A'));
    EXPECT_EQ(events[2].event, zel::os::DeviceEventCode::RemoveComplete);
    EXPECT_EQ(events[3].event, zel::os::DeviceEventCode::RemoveComplete);
    EXPECT_EQ(events[3].unitMask, 1u << ('D' - 'A'));
}

TEST(IsoMount, InstallFromAnImageAndCleanUp)
{
    ASSERT_TRUE(writeIso(hostC("dl/Product.iso"), setupImage(R"({"log": "C:\\log.txt"})")));
    InstallerConfiguration c;
    c.silent = true;
    c.installerPath = windowsC("dl/Product.iso");
    c.targetDirectory = L"C:\\Apps\\Product";
    c.tempDirectory = windowsC("tmp");
    c.productName = "Product";
    // Called for its side effect: hostC creates the tmp folder, while the file x itself is not
    // written.
    hostC("tmp/x");
    {
        auto installer = Installer::create(c);
        EXPECT_EQ(installer->install().succeeded, 1);
        EXPECT_TRUE(zel::os::driveFor('D')); // mounted until the installer goes
    }
    EXPECT_FALSE(zel::os::driveFor('D'));
    const auto lines = logLines(hostC("log.txt"));
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<std::string> argv = nlohmann::json::parse(lines[0])["argv"];
    // The program's path lies below the mount of D:, which shows that it was started from the
    // image and not from a copy in the temp folder.
    EXPECT_EQ(argv[0], zel::os::systemRoot() + "/mounts/D/Setup.exe");
}

TEST(IsoMount, MountFailuresAreCode8)
{
    // An ISO 9660 volume descriptor starts at 16 * 2048 = 32768. With 70000 bytes the file reaches
    // past that point, so it fails for its content and not for being too short.
    ASSERT_TRUE(zel::test::writeFile(hostC("dl/corrupt.iso"), std::string(70000, 'x')));
    InstallerConfiguration c;
    c.installerPath = windowsC("dl/corrupt.iso");
    c.tempDirectory = windowsC("tmp");
    EXPECT_EQ(failureCode(c), 8);
    EXPECT_FALSE(zel::os::driveFor('D'));

    c.installerPath = windowsC("dl/missing.iso");
    EXPECT_EQ(failureCode(c), 2);

    // On an older Windows the maker's driver is used; without its device the mount fails.
    setWindowsVersion("6.1.7601 SP1");
    ASSERT_TRUE(writeIso(hostC("dl/Product.iso"), setupImage("{}")));
    auto disk = createVirtualDisk(windowsC("dl/Product.iso"));
    EXPECT_NE(dynamic_cast<VirtualDiskImplZelDriver*>(disk.get()), nullptr);
    // The image itself is well formed, so code 8 can be put down to the driver chosen for this
    // version.
    c.installerPath = windowsC("dl/Product.iso");
    EXPECT_EQ(failureCode(c), 8);
}

TEST(IsoMount, NtPathsAndDriverBuffers)
{
    EXPECT_EQ(toNtPath(L"C:\\dl\\a.iso"), std::wstring(L"\\??\\C:\\dl\\a.iso"));
    EXPECT_EQ(toNtPath(L"\\\\server\\share\\a.iso"), std::wstring(L"\\Device\\LanmanRedirector\\server\\share\\a.iso"));
    // The path field of a request is 2048 bytes, or 1024 UTF-16 units. This path has 3 + 1100 =
    // 1103 units before any prefix, so it is refused rather than cut.
    EXPECT_FALSE(toNtPath(L"C:\\" + std::wstring(1100, L'a')));
    EXPECT_FALSE(toNtPath(L""));

    MountRequest request;
    request.ntPath = u"\\??\\C:\\a.iso";
    request.driveLetter = 'N';
    const auto bytes = request.bytes();
    EXPECT_EQ(bytes.size(), 2056u);
    EXPECT_EQ(bytes[0], '\\');
    EXPECT_EQ(bytes[1], 0);
    // The path has 12 characters of two bytes each, so its terminator is at offset 24.
    EXPECT_EQ(bytes[2 * 12], 0); // zero after the path
    EXPECT_EQ(bytes[2048], 1);
    EXPECT_EQ(bytes[2049], 'N');
    EXPECT_EQ(bytes[2050], 0);
    EXPECT_EQ(bytes[2051], 0);
    EXPECT_EQ(bytes[2052], 1);

    // A reply as a driver may send it: a network path, a bad offset, a wrong first value.
    std::vector<std::uint8_t> reply(12 + 16, 0);
    reply[0] = 1;
    reply[8] = 2;
    reply[12] = 'O';
    // Taken before the text is appended: the size is still 28, which is where the path will begin.
    reply[16] = static_cast<std::uint8_t>(reply.size());
    for (const char c : std::string("\\Device\\LanmanRedirector\\srv\\s\\b.iso")) {
        reply.push_back(static_cast<std::uint8_t>(c));
        reply.push_back(0);
    }
    reply.push_back(0);
    reply.push_back(0);
    reply[20] = 'P';
    // The offset becomes 65535, while the whole reply has 28 + 74 = 102 bytes.
    reply[24] = 0xFF; // past the reply
    reply[25] = 0xFF;
    const auto images = MountListReply::parse(reply.data(), reply.size());
    ASSERT_TRUE(images);
    ASSERT_EQ(images->size(), 2u);
    EXPECT_EQ((*images)[0].driveLetter, 'O');
    EXPECT_EQ((*images)[0].displayPath, L"\\\\srv\\s\\b.iso");
    // A bad offset costs the record its path, but the record stays in the list; a wrong first
    // value rejects the whole reply.
    EXPECT_TRUE((*images)[1].ntPath.empty());
    reply[0] = 2;
    EXPECT_FALSE(MountListReply::parse(reply.data(), reply.size()));

    // Zero must not turn into success, so it maps to Win32 error 1359 (0x54F). Small codes get the
    // 0x8007 prefix, and a value that already has its top bit set passes unchanged.
    EXPECT_EQ(hresultFromError(0), static_cast<zel::os::HResult>(0x8007054F));
    EXPECT_EQ(hresultFromError(5), static_cast<zel::os::HResult>(0x80070005));
    EXPECT_EQ(hresultFromError(static_cast<std::int32_t>(0xE000020B)), static_cast<zel::os::HResult>(0xE000020B));
}

TEST(IsoMount, AutorunMonitorNotRegistered)
{
    // Not retried: the class table answers at once, and a machine without Hushdock mounts anyway.
    EXPECT_EQ(startAutorunMonitor(), zel::os::hr::ClassNotRegistered);
}

} // namespace
