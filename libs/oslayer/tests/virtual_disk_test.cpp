/*
 * Attaches disk images as drive D and follows them through the drive list, the volume list and the
 * mounted files, then checks that deleting a folder tree leaves the targets of its links alone.
 * The images are built with libarchive in the host folder of drive C and opened by their Windows
 * path. Attaching and detaching return 0 for success and an error number otherwise. A temporary
 * attach lasts as long as its VirtualDisk object, a permanent one until some handle detaches it.
 */
#include "oslayer/DeviceInterfaces.h"
#include "oslayer/Drives.h"
#include "oslayer/Files.h"
#include "oslayer/HostPath.h"
#include "oslayer/SystemRoot.h"
#include "oslayer/VirtualDisk.h"

#include "testsupport/TempDir.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zel::os;

namespace {

// Writes an ISO 9660 image holding one file and returns its Windows path, not the host path it
// wrote to. A second call replaces the first image, as the name is fixed.
std::string imageWith(const std::string& name, const std::string& data)
{
    const std::string path = systemRoot() + "/drives/C/image.iso";
    // libarchive creates the file but not the folders above it.
    makeHostFolders(systemRoot() + "/drives/C");
    archive* writer = archive_write_new();
    archive_write_set_format_iso9660(writer);
    archive_write_open_filename(writer, path.c_str());
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
    archive_write_header(writer, entry);
    archive_write_data(writer, data.data(), data.size());
    archive_entry_free(entry);
    // The ISO writer puts the image together when it is closed, so the file is complete only after
    // this call.
    archive_write_close(writer);
    archive_write_free(writer);
    return "C:\\image.iso";
}

TEST(VirtualDisk, AttachLifetimesAndTheVolumeList)
{
    std::uint32_t error = 0;
    EXPECT_FALSE(VirtualDisk::open("C:\\missing.iso", error));
    EXPECT_EQ(error, 2u);
    EXPECT_FALSE(VirtualDisk::open("\\\\server\\share\\a.iso", error));
    EXPECT_EQ(error, 3u);

    const std::string image = imageWith("readme.txt", "on the disk");
    {
        auto passing = VirtualDisk::open(image, error);
        ASSERT_TRUE(passing);
        ASSERT_EQ(passing->attach(false), 0u);
        EXPECT_EQ(passing->attach(false), 170u);
        EXPECT_TRUE(driveFor('D'));
    }
    EXPECT_FALSE(driveFor('D')); // a temporary attach ends with its handle

    {
        auto permanent = VirtualDisk::open(image, error);
        ASSERT_EQ(permanent->attach(true), 0u);
        std::string physical;
        ASSERT_EQ(permanent->physicalPath(physical), 0u);
        EXPECT_EQ(physical, "\\\\.\\CDROM3");
        bool listed = false;
        for (const VolumeRecord& volume : listVolumes()) {
            if (volume.pathNames == std::vector<std::string>{"D:\\"}) {
                listed = true;
                EXPECT_EQ(volume.productId, "Virtual DVD-ROM");
                EXPECT_EQ(volume.deviceNumber, 3u);
                // rfind with position 0 tests only the start of the name.
                EXPECT_EQ(volume.volumeName.rfind("\\\\?\\Volume{", 0), 0u);
            }
        }
        EXPECT_TRUE(listed);
    }
    ASSERT_TRUE(driveFor('D')); // outlives its handle
    // Bit 0 stands for drive A, so D is bit 3.
    EXPECT_NE(logicalDrives() & (1u << 3), 0u);
    struct stat info {};
    ASSERT_EQ(::stat((systemRoot() + "/mounts/D/readme.txt").c_str(), &info), 0);
    // The file went into the image with mode 0644, which has the owner's write bit; on the mounted
    // disk no write bit may be left.
    EXPECT_EQ(info.st_mode & 0222, 0u);

    // A new handle on the same image can end the attach that another handle made. The second
    // detach finds nothing attached and fails.
    auto later = VirtualDisk::open(image, error);
    EXPECT_EQ(later->detach(), 0u);
    EXPECT_FALSE(driveFor('D'));
    EXPECT_EQ(later->detach(), 21u);

    const std::string notAnImage = systemRoot() + "/drives/C/text.iso";
    ASSERT_TRUE(zel::test::writeFile(notAnImage, "plain text"));
    // Opening succeeds for a file that is no image; its content matters only on attach, which then
    // fails and leaves no drive behind.
    auto broken = VirtualDisk::open("C:\\text.iso", error);
    EXPECT_EQ(broken->attach(true), 13u);
    EXPECT_FALSE(driveFor('D'));
}

TEST(Files, DeleteTreeNeverFollowsLinks)
{
    zel::test::TempDir outside;
    ASSERT_TRUE(zel::test::writeFile(outside.file("keep/precious.txt"), "x"));
    const std::string c = systemRoot() + "/drives/C";
    ASSERT_TRUE(createFolderPath("C:\\tree\\a\\b"));
    ASSERT_TRUE(zel::test::writeFile(c + "/tree/a/b/f.txt", "y"));
    // One link leads to a folder and one to a file, both outside the tree. The links themselves
    // must go, but not what they point to.
    ASSERT_EQ(::symlink(outside.file("keep").c_str(), (c + "/tree/a/link").c_str()), 0);
    ASSERT_EQ(::symlink(outside.file("keep/precious.txt").c_str(), (c + "/tree/file-link").c_str()), 0);
    // Starts at -1 so that the 0 checked below must come from the call.
    int error = -1;
    EXPECT_TRUE(deleteTree("C:\\tree", &error));
    EXPECT_EQ(error, 0);
    struct stat info {};
    EXPECT_NE(::lstat((c + "/tree").c_str(), &info), 0);
    EXPECT_EQ(zel::test::readFile(outside.file("keep/precious.txt")), "x");
    EXPECT_TRUE(deleteTree("C:\\tree")); // already gone
}

} // namespace
