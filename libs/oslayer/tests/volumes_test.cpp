#include "oslayer/Drives.h"
#include "oslayer/HostPath.h"
#include "oslayer/SystemRoot.h"
#include "oslayer/Volumes.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

using namespace zel::os;

TEST(PathVolume, AFolderIsOnTheVolumeMountedWhereItsHostFormLies)
{
    makeHostFolders(*toHostPath("C:\\Users\\Public\\Downloads"));
    const auto system = volumeOfPath("c:\\Users\\Public\\Downloads");
    ASSERT_TRUE(system.has_value());
    EXPECT_EQ(system->volumePathName, "C:\\");
    EXPECT_FALSE(system->device.empty());
    EXPECT_EQ(system->fileSystemName, "NTFS");
    EXPECT_GT(system->freeBytesAvailable, 0u);
    EXPECT_GE(system->totalBytes, system->freeBytesAvailable);
    // The caller's share of the free space, as the free-space query of the drive reports it.
    struct statvfs space {};
    ASSERT_EQ(::statvfs(toHostPath("C:\\")->c_str(), &space), 0);
    EXPECT_NEAR(double(system->freeBytesAvailable), double(space.f_bavail) * space.f_frsize, 64.0 * 1024 * 1024);

    // A file system mounted on a folder below a drive's root is a volume of its own, reached
    // through that folder.
    const auto proc = volumeOfPath("Z:\\proc\\self");
    ASSERT_TRUE(proc.has_value());
    EXPECT_EQ(proc->volumePathName, "Z:\\proc\\");
    EXPECT_EQ(proc->device, "proc");
    EXPECT_EQ(volumeOfPath("Z:\\")->volumePathName, "Z:\\");

    // A mounted image: read-only UDF with no room.
    makeHostFolders(systemRoot() + "/mounts/F/data");
    const auto image = volumeOfPath("F:\\data");
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->volumePathName, "F:\\");
    EXPECT_EQ(image->fileSystemName, "UDF");
    EXPECT_EQ(image->freeBytesAvailable, 0u);
}

TEST(PathVolume, NothingForPathsThatAreNotThere)
{
    for (const char* path : {"C:\\No\\Such\\Folder", "Q:\\", "\\\\server\\share\\x", "relative\\x", ""})
        EXPECT_FALSE(volumeOfPath(path).has_value()) << path;
}
