/*
 * Exercises mounting ISO images through the virtual CD driver, from the choice of a drive letter
 * to the removal of the drive. The fixture sets the Windows version, creates the root device and
 * binds the driver to it, in that order; each test then writes images below the host's C: folder
 * and mounts them through createVirtualDisk() or an Installer. Results are mainly read back from
 * outside the disk object: the letter in the registry, the drive table, the storage descriptor and
 * the mounted files. With no letter stored, a mount is expected to take N.
 */
#include "Fixtures.h"
#include "InstallOutcome.h"
#include "installer/Installer.h"
#include "isomount/VirtualDiskImpl.h"

#include <gp/RegistryKey.h>
#include <oslayer/ChildProcess.h>
#include <oslayer/Com.h>
#include <oslayer/DeviceInterfaces.h>
#include <oslayer/DeviceIo.h>
#include <oslayer/Devices.h>
#include <oslayer/Drives.h>
#include <oslayer/SystemRoot.h>
#include <oslayer/VirtualCdDriver.h>
#include <testsupport/TempDir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zel::installer;
using namespace zel::installer::fixtures;
using namespace zel::isomount;

namespace {

// An older Windows with the maker's virtual CD driver installed, as Rigwell leaves it.
class ZelDriver : public testing::Test {
protected:
    void SetUp() override
    {
        // Windows 6.1 cannot mount ISO images by itself, which came with 6.2, so the tests can
        // count on the driver's disk implementation being chosen.
        ASSERT_TRUE(zel::test::writeFile(zel::os::systemRoot() + "/windows-version", "6.1.7601 SP1"));
        ASSERT_TRUE(zel::test::writeFile(hostC("drv/virtualcd.inf"),
            "[Version]\nClass=CDROM\nClassGUID={4D36E965-E325-11CE-BFC1-08002BE10318}\n"));
        // The device has to exist before the driver update, which addresses devices by this same
        // hardware id. Its instance id is kept in `device`, for comparing with the mounted drive's
        // device and for removing it later.
        ASSERT_TRUE(zel::os::createRootDevice("CDROM", "{4D36E965-E325-11CE-BFC1-08002BE10318}", {"ZEL\\VirtualCd"}, device));
        ASSERT_TRUE(zel::os::updateDriverForDevices("ZEL\\VirtualCd", "C:\\drv\\virtualcd.inf"));
    }

    // A missing key, a missing value and a stored zero all answer 0, so a test cannot tell them
    // apart by this result.
    std::uint32_t storedLetter()
    {
        ZEL::GP::RegistryKey key;
        std::uint32_t value = 0;
        return key.open("Software\\Velmora\\Orvane", 0x11) && key.readDword("DefaultDriveLetter", value) ? value : 0;
    }

    std::string device;
};

TEST_F(ZelDriver, MountsOnThePreferredLetterAndRemembersIt)
{
    ASSERT_TRUE(writeIso(hostC("dl/First.iso"), {{"Setup.exe", "x"}}));
    ASSERT_TRUE(writeIso(hostC("dl/Second.iso"), {{"setup.wix", "y"}}));
    auto first = createVirtualDisk(windowsC("dl/First.iso"));
    ASSERT_NE(dynamic_cast<VirtualDiskImplZelDriver*>(first.get()), nullptr);
    // Creating the disk object stores no letter; the mount below does, as the character code of
    // 'N', 78.
    EXPECT_EQ(storedLetter(), 0u);
    ASSERT_TRUE(first->mount());
    EXPECT_EQ(first->mountPath, L"N:\\");
    EXPECT_EQ(storedLetter(), static_cast<std::uint32_t>('N'));
    // The layer's storage query sees the driver's drive.
    ASSERT_TRUE(zel::os::deviceOfDrive('N'));
    EXPECT_EQ(zel::os::deviceOfDrive('N')->instanceId, device);
    zel::os::VolumeDevice volume;
    ASSERT_TRUE(volume.open("\\\\.\\N:"));
    std::vector<std::uint8_t> descriptor;
    std::size_t returned = 0;
    ASSERT_TRUE(volume.queryStorageDescriptor(descriptor, 512, returned));
    zel::os::StorageDescriptorView view;
    ASSERT_TRUE(zel::os::readStorageDescriptor(descriptor, returned, view));
    EXPECT_EQ(view.productId, zel::os::kVirtualCdProductId);

    // A second image first unmounts the first and takes the letter it freed.
    auto second = createVirtualDisk(windowsC("dl/Second.iso"));
    ASSERT_TRUE(second->mount());
    EXPECT_EQ(second->mountPath, L"N:\\");
    EXPECT_FALSE(first->unmount()); // no longer the driver's
    struct stat info {};
    // setup.wix is in the second image alone, so finding it under mounts/N shows that the letter
    // now leads to the new image and not to the old one.
    EXPECT_EQ(::stat((zel::os::systemRoot() + "/mounts/N/setup.wix").c_str(), &info), 0);
    EXPECT_TRUE(second->unmount());
    EXPECT_FALSE(zel::os::driveFor('N'));
    EXPECT_FALSE(zel::os::deviceOfDrive('N'));
}

// 0x100 is not zero as a whole, but the letter comes from its low byte, so the mount has to
// search. N to Y are listed as taken, Z and C are in use too, so D is the first free letter, and
// its code replaces the stored 0x100.
TEST_F(ZelDriver, LetterSearchWhenTheStoredOneIsZero)
{
    ZEL::GP::RegistryKey key;
    ASSERT_TRUE(key.open("Software\\Velmora\\Orvane", 0x17));
    ASSERT_TRUE(key.setDword("DefaultDriveLetter", 0x100)); // low byte 0
    // N..Z taken (Z: is the host's root): the search goes on from C:, which is taken too.
    std::string drives;
    for (char c = 'N'; c < 'Z'; ++c)
        drives += std::string(drives.empty() ? "" : ";") + c + "=" + zel::os::systemRoot();
    ::setenv("ZEL_DRIVES", drives.c_str(), 1);
    ASSERT_TRUE(writeIso(hostC("dl/a.iso"), {{"Setup.exe", "x"}}));
    auto disk = createVirtualDisk(windowsC("dl/a.iso"));
    // The result is kept and the variable removed before the assertion: a failing ASSERT leaves
    // the test at once and would hand the occupied letters on to later tests.
    const bool mounted = disk->mount();
    ::unsetenv("ZEL_DRIVES");
    ASSERT_TRUE(mounted);
    EXPECT_EQ(disk->mountPath, L"D:\\");
    EXPECT_EQ(storedLetter(), static_cast<std::uint32_t>('D'));
}

TEST_F(ZelDriver, InstallThroughTheDriverAndWhatFails)
{
    ASSERT_TRUE(writeIso(hostC("dl/Product.iso"),
        {{"Setup.exe", standinBytes()}, {"standin.json", R"({"log": "C:\\log.txt"})"}}));
    InstallerConfiguration c;
    c.silent = true;
    c.installerPath = windowsC("dl/Product.iso");
    c.targetDirectory = L"C:\\Apps\\Product";
    c.tempDirectory = windowsC("tmp");
    c.productName = "Product";
    {
        // The inner block sets the installer's lifetime: the image is still mounted when install()
        // returns and is gone once the installer is destroyed.
        auto installer = Installer::create(c);
        EXPECT_EQ(installer->install().succeeded, 1);
        EXPECT_TRUE(zel::os::driveFor('N'));
    }
    EXPECT_FALSE(zel::os::driveFor('N'));
    EXPECT_EQ(logLines(hostC("log.txt")).size(), 1u);

    // A corrupt image is refused by the driver: code 8, nothing left mounted.
    ASSERT_TRUE(zel::test::writeFile(hostC("dl/corrupt.iso"), std::string(70000, 'x')));
    // The 70000 bytes reach past offset 32768, where ISO 9660 places the first volume descriptor,
    // so a reader finds wrong content there rather than the end of the file.
    c.installerPath = windowsC("dl/corrupt.iso");
    EXPECT_EQ(failureCode(c), 8);
    EXPECT_FALSE(zel::os::driveFor('N'));

    // Without the driver's device the mount fails at once.
    ASSERT_TRUE(zel::os::removeDevice(device));
    EXPECT_TRUE(zel::os::deviceInterfacePaths(kZelDriverInterfaceClass).empty());
    // The disk object can be created without a device; the lack shows in mount(), which returns
    // false.
    auto disk = createVirtualDisk(windowsC("dl/Product.iso"));
    EXPECT_FALSE(disk->mount());
}

TEST_F(ZelDriver, ListRepliesMatchWithoutCase)
{
    // The driver keeps the NT path as sent; the image's path in another case still finds it.
    ASSERT_TRUE(writeIso(hostC("dl/Case.iso"), {{"Setup.exe", "x"}}));
    auto disk = createVirtualDisk(L"c:\\DL\\case.ISO");
    ASSERT_TRUE(disk->mount());
    // This object has mounted nothing itself, so its unmount() depends on finding the image in the
    // driver's list, where the path was sent as c:\DL\case.ISO.
    VirtualDiskImplZelDriver other(windowsC("dl/Case.iso"));
    EXPECT_TRUE(other.unmount());
    EXPECT_FALSE(zel::os::driveFor('N'));
}

} // namespace

namespace {

TEST_F(ZelDriver, AutorunMonitorIsActivatedBeforeTheMount)
{
    // This needs a registry without the class, so a registration left by an earlier test would
    // break it. Running the helper with /RegServer turns the answer into Ok.
    EXPECT_EQ(startAutorunMonitor(), zel::os::hr::ClassNotRegistered);
    ASSERT_TRUE(zel::os::runChild({HUSHDOCK_FASTCLOCK, {"/RegServer"}}).succeeded());
    EXPECT_EQ(startAutorunMonitor(), zel::os::hr::Ok);

    ASSERT_TRUE(writeIso(hostC("dl/a.iso"), {{"Setup.exe", "x"}}));
    auto disk = createVirtualDisk(windowsC("dl/a.iso"));
    EXPECT_TRUE(disk->mount());
    EXPECT_TRUE(disk->unmount());

    // The server is ended last, so that it stays available during the mount and unmount above and
    // does not outlive the test.
    std::unique_ptr<zel::os::ComProxy> monitor;
    ASSERT_EQ(zel::os::createInstance("{743A444F-0927-4AA3-9873-F87B2479782A}", "{5FCDE039-ABBF-492D-BF91-1057836FF56B}",
                  monitor),
        zel::os::hr::Ok);
    EXPECT_EQ(monitor->call(1), zel::os::hr::Ok); // TerminateServer
}

} // namespace
