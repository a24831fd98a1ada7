/*
 * Exercises the emulated device layer from its input to its answers: INF text is parsed, root
 * devices are created and listed, drivers and drive letters are attached, and volumes answer
 * storage queries. The device table and the host folders live below the system root, so later
 * steps build on earlier ones and expect a table that starts empty. Failures are told by a false
 * result together with lastDeviceError, which has to be read before the next device call. The last
 * test covers the quoting of command lines.
 */
#include "oslayer/DeviceIo.h"
#include "oslayer/Devices.h"
#include "oslayer/HostPath.h"
#include "oslayer/InfFile.h"
#include "oslayer/Process.h"
#include "oslayer/Registry.h"
#include "oslayer/SystemRoot.h"
#include "oslayer/VirtualCdDriver.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zel::os;

TEST(InfFile, SectionsCommentsQuotesAndStrings)
{
    InfFile inf;
    ASSERT_TRUE(inf.parse("; header comment\r\n"
                          "[version]\r\n"
                          "Signature=\"$Windows NT$\"\r\n"
                          "Class = %Name% ; trailing comment\r\n"
                          "ClassGuid={4D36E965-E325-11CE-BFC1-08002BE10318}\r\n"
                          "Provider = \"A; B\"\r\n"
                          "Percent = 100%%\r\n"
                          "Unknown = %Nobody%\r\n"
                          "[Strings]\r\n"
                          "name = \"CDROM\"\r\n"));
    // Section and key names match in any case. %Name% is replaced although [Strings] comes later
    // in the text, "100%%" becomes "100%", and an unknown name stays as written. A semicolon
    // inside quotes is text, outside them it starts a comment.
    const struct {
        const char* key;
        const char* value;
    } cases[] = {{"Class", "CDROM"}, {"CLASSGUID", "{4D36E965-E325-11CE-BFC1-08002BE10318}"},
        {"Provider", "A; B"}, {"Signature", "$Windows NT$"}, {"Percent", "100%"}, {"Unknown", "%Nobody%"}};
    for (const auto& c : cases)
        EXPECT_EQ(inf.value("Version", c.key).value_or("<none>"), c.value) << c.key;
    EXPECT_FALSE(inf.value("Version", "Missing"));
    EXPECT_FALSE(inf.value("Other", "Class"));
    // A section header without its closing bracket fails the whole parse.
    EXPECT_FALSE(InfFile().parse("[Version\nClass=X\n"));
}

TEST(DeviceTable, ClassesDevicesPropertiesAndErrors)
{
    // The ASSERT leaves only the lambda, so a failed write is reported but the test goes on.
    const auto put = [](const std::string& path, const std::string& text) {
        ASSERT_TRUE(zel::test::writeFile(*toHostPath(path), text));
    };
    put("C:\\d\\good.inf", "[Version]\nClass=Net\nClassGUID={X}\n");
    put("C:\\d\\noversion.inf", "[Strings]\nA=B\n");
    put("C:\\d\\noclass.inf", "[Version]\nSignature=x\n");
    const struct {
        const char* path;
        std::uint32_t error;
    } infs[] = {{"C:\\d\\good.inf", 0}, {"C:\\d\\missing.inf", DeviceError::FileNotFound},
        {"C:\\d\\noversion.inf", DeviceError::SectionNotFound}, {"C:\\d\\noclass.inf", DeviceError::LineNotFound}};
    // The error is compared after the successful case as well, so success has to set it to 0 and
    // not leave an older code standing.
    for (const auto& c : infs) {
        std::string name, guid;
        EXPECT_EQ(infClass(c.path, name, guid), c.error == 0) << c.path;
        EXPECT_EQ(lastDeviceError(), c.error) << c.path;
    }

    std::string first, second;
    ASSERT_TRUE(createRootDevice("Net", "{X}", {"A\\One", "B\\Two"}, first));
    ASSERT_TRUE(createRootDevice("net", "{X}", {"C\\Three"}, second));
    // Numbers are given per class, and "Net" and "net" are the same class, so the second device
    // gets 0001 and not a second 0000.
    EXPECT_EQ(first, "ROOT\\NET\\0000");
    EXPECT_EQ(second, "ROOT\\NET\\0001");
    std::vector<DeviceRecord> devices;
    ASSERT_TRUE(listPresentDevices(devices));
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].hardwareIds, (std::vector<std::string>{"A\\One", "B\\Two"}));

    // The property as a multi-string; a buffer too small says how much it needs.
    std::uint8_t small[8];
    std::uint32_t type = 0;
    std::size_t required = 0;
    // The two ids have ten characters between them, so eight bytes cannot hold them. The call
    // fails but still sets the required size, which lets a caller allocate and try again.
    EXPECT_FALSE(readHardwareIdProperty(first, small, sizeof small, type, required));
    EXPECT_EQ(lastDeviceError(), DeviceError::InsufficientBuffer);
    EXPECT_EQ(required, regMultiStringBytes({"A\\One", "B\\Two"}).size());
    std::uint8_t buffer[2048];
    ASSERT_TRUE(readHardwareIdProperty(first, buffer, sizeof buffer, type, required));
    EXPECT_EQ(type, RegType::MultiString);
    // Only the first "required" bytes of the buffer were filled; the rest is uninitialised.
    EXPECT_EQ(regMultiStringFromBytes({buffer, buffer + required}), (std::vector<std::string>{"A\\One", "B\\Two"}));
    EXPECT_FALSE(readHardwareIdProperty("ROOT\\NET\\0099", buffer, sizeof buffer, type, required));
    EXPECT_EQ(lastDeviceError(), DeviceError::NoSuchDevinst);

    // A driver update reaches every device that carries the id at any position.
    EXPECT_TRUE(updateDriverForDevices("b\\two", "C:\\d\\good.inf"));
    // An id that no device carries is an error and not an update of zero devices.
    EXPECT_FALSE(updateDriverForDevices("Z\\None", "C:\\d\\good.inf"));
    EXPECT_EQ(lastDeviceError(), DeviceError::NoSuchDevinst);
    EXPECT_FALSE(updateDriverForDevices("A\\One", "C:\\d\\missing.inf"));
    EXPECT_EQ(lastDeviceError(), DeviceError::FileNotFound);
    // The vector is a snapshot, so it has to be read again to show the update.
    ASSERT_TRUE(listPresentDevices(devices));
    // The device names the copy in the Windows INF folder and not the path that was passed. It
    // still does after the failed update with missing.inf, and the second device, which lacks the
    // id, stays untouched.
    EXPECT_EQ(devices[0].installedInf, "C:\\Windows\\INF\\oem0.inf");
    EXPECT_EQ(devices[1].installedInf, "");

    // The letter is given in lower case and looked up in upper case.
    ASSERT_TRUE(attachDriveLetter(second, 'f'));
    ASSERT_TRUE(deviceOfDrive('F'));
    EXPECT_EQ(deviceOfDrive('F')->instanceId, second);
    ASSERT_TRUE(removeDevice(second));
    EXPECT_FALSE(deviceOfDrive('F')); // its drive went with it
    // The second removal has to report the missing device and not succeed silently.
    EXPECT_FALSE(removeDevice(second));
    EXPECT_EQ(lastDeviceError(), DeviceError::NoSuchDevinst);
    EXPECT_FALSE(createRootDevice("", "{X}", {"D"}, first));
    EXPECT_EQ(lastDeviceError(), DeviceError::InvalidParameter);
}

TEST(StorageQuery, TheMakersDrivesAnswerAsItsDriverDoes)
{
    // F and G both exist as mounts, but only F gets a device attached. This separates a drive of
    // the emulated driver from an ordinary optical one.
    ASSERT_TRUE(makeHostFolders(systemRoot() + "/mounts/F"));
    ASSERT_TRUE(makeHostFolders(systemRoot() + "/mounts/G"));
    std::string device;
    ASSERT_TRUE(createRootDevice("CDROM", "{4D36E965-E325-11CE-BFC1-08002BE10318}", {"ZEL\\VirtualCd"}, device));
    ASSERT_TRUE(attachDriveLetter(device, 'F'));

    const struct {
        const char* path;
        std::uint8_t busType;
        const char* product;
        bool identifies;
    } cases[] = {{"\\\\.\\F:", kVirtualCdBusType, kVirtualCdProductId, true},
        {"\\\\.\\G:", 14, "Virtual DVD-ROM", false},
        {"\\\\.\\C:", 11, "Host Disk", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        VolumeDevice volume;
        ASSERT_TRUE(volume.open(c.path));
        std::vector<std::uint8_t> bytes;
        std::size_t returned = 0;
        ASSERT_TRUE(volume.queryStorageDescriptor(bytes, 1024, returned));
        StorageDescriptorView view;
        ASSERT_TRUE(readStorageDescriptor(bytes, returned, view));
        EXPECT_GT(returned, 39u);
        EXPECT_EQ(view.busType, c.busType);
        EXPECT_EQ(view.productId, c.product);
        // The driver id takes 16 bytes from offset 4, so at least 20 bytes are needed, and the
        // size test runs first to keep memcmp inside the vector. Both sides are bools: F must
        // carry the id, and G and C must not.
        EXPECT_EQ(c.identifies, view.rawProperties.size() >= 20 && std::memcmp(view.rawProperties.data() + 4, kVirtualCdDriverId, 16) == 0);
        std::vector<std::uint8_t> answer;
        // The identify request has room for one byte. Drives without the driver must refuse it
        // with InvalidFunction instead of giving a made-up answer.
        EXPECT_EQ(volume.control(kVirtualCdIdentifyControl, answer, 1, returned), c.identifies);
        if (c.identifies) {
            EXPECT_EQ(answer, std::vector<std::uint8_t>{1});
        } else {
            EXPECT_EQ(lastDeviceError(), DeviceError::InvalidFunction);
        }
    }
    VolumeDevice unknown;
    EXPECT_FALSE(unknown.open("\\\\.\\Q:"));
    EXPECT_EQ(lastDeviceError(), DeviceError::FileNotFound);
    // "C:\\" is a folder path and not a device name, so it is an invalid parameter, while an
    // unknown letter in the right form is a missing file.
    EXPECT_FALSE(unknown.open("C:\\"));
    EXPECT_EQ(lastDeviceError(), DeviceError::InvalidParameter);
}

TEST(CommandLineText, ElementsWithBlanksOrEmptyAreQuoted)
{
    // Blanks, tabs and emptiness call for double quotes; single quotes are ordinary characters.
    // Without its quotes the empty element would vanish and shift the ones after it.
    EXPECT_EQ(joinCommandLine({"Rigwell", "instroot", "C:\\Program Files\\x.inf", "", "a\tb", "'q'"}),
        "Rigwell instroot \"C:\\Program Files\\x.inf\" \"\" \"a\tb\" 'q'");
    EXPECT_EQ(joinCommandLine({}), "");
    // The program name must start right after the last slash before it. Without a slash rfind
    // gives npos, and npos + 1 wraps to 0, so a bare name at the very start passes too.
    EXPECT_EQ(processCommandLine().find("oslayer_tests"), processCommandLine().rfind('/', processCommandLine().find("oslayer_tests")) + 1);
}
