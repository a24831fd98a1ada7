/*
 * Unpacks an ISO 9660 image with libarchive into a folder below the system root and lets that
 * folder stand as a drive. A VirtualDisk is opened on an image, attach picks a free letter and
 * extracts into a hidden folder that is then renamed to the letter, and detach renames the folder
 * away before deleting it. The state shared between handles lies on disk: a hidden record beside
 * the drive folder names the image, and open reads it to find a drive that is already there.
 */
#include "oslayer/VirtualDisk.h"

#include "oslayer/Drives.h"
#include "oslayer/Files.h"
#include "oslayer/HostPath.h"
#include "oslayer/SystemRoot.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::os {

namespace {

// These are the Windows system error codes of the same names; the functions here that return one
// use 0 for success.
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorPathNotFound = 3;
constexpr std::uint32_t kErrorInvalidData = 13;
constexpr std::uint32_t kErrorNotReady = 21;
constexpr std::uint32_t kErrorDiskFull = 112;
constexpr std::uint32_t kErrorBusy = 170;
constexpr std::uint32_t kErrorNoMoreItems = 259;

std::string mountsFolder()
{
    return systemRoot() + "/mounts";
}

// Which image an attached drive holds, so that a later handle on the same image can detach it.
std::string imageRecord(char letter)
{
    // For letter D the record is ".D.image", beside the drive folder "D"; the leading dot and the
    // ending keep the two names apart.
    return mountsFolder() + "/." + letter + ".image";
}

// Copies one regular file's data from the archive; the file is made read-only afterwards.
bool copyData(archive* reader, archive* writer)
{
    // The reader owns the memory that block points to, and it holds only until the next read, so
    // each block is written out before another is fetched.
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int result = archive_read_data_block(reader, &block, &size, &offset);
        if (result == ARCHIVE_EOF)
            return true;
        // libarchive's warnings are below ARCHIVE_OK too, so a mere warning also ends the copy as
        // failed.
        if (result < ARCHIVE_OK)
            return false;
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_OK)
            return false;
    }
}

// On failure, what was already written stays in the folder; extractImageToDrive deletes it.
std::uint32_t extractInto(const std::string& image, const std::string& folder)
{
    archive* reader = archive_read_new();
    // Only the ISO 9660 format is registered, so an archive of another kind ends as invalid data.
    archive_read_support_format_iso9660(reader);
    archive* writer = archive_write_disk_new();
    // The names are checked before the drive's folder is put in front (which makes them absolute).
    archive_write_disk_set_options(writer, ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM);
    std::uint32_t error = 0;
    if (archive_read_open_filename(reader, image.c_str(), 1 << 16) != ARCHIVE_OK) {
        error = kErrorInvalidData;
    } else {
        archive_entry* entry = nullptr;
        int result;
        // A header that comes with a warning ends this loop as well; the check after it turns
        // every end but ARCHIVE_EOF into an error.
        while ((result = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
            const mode_t type = archive_entry_filetype(entry);
            // Symbolic links, devices and hard links are passed over and do not fail the image.
            if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry))
                continue;
            const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
            // The image's own root entry needs no folder, as the drive's folder already exists.
            if (name.empty() || name == "." || name == "./")
                continue;
            // A name that climbs fails the whole image. "../x" is caught at its start, "a/../x" in
            // the middle and "a/.." by its last three characters, while "a..b" passes.
            if (name[0] == '/' || name == ".." || name.rfind("../", 0) == 0 || name.find("/../") != std::string::npos
                || (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0)) {
                error = kErrorInvalidData;
                break;
            }
            archive_entry_set_pathname(entry, (folder + "/" + name).c_str());
            // Files of an optical medium are read-only; folders stay removable by us.
            archive_entry_set_perm(entry, type == AE_IFDIR ? 0755 : 0444);
            // The order matters: the header creates the item, the data fills it, and finishing
            // completes it. The first step that fails stops the chain; folders and empty files
            // have no data to copy.
            if (archive_write_header(writer, entry) < ARCHIVE_OK
                || (type == AE_IFREG && archive_entry_size(entry) > 0 && !copyData(reader, writer))
                || archive_write_finish_entry(writer) < ARCHIVE_OK) {
                error = errno == ENOSPC ? kErrorDiskFull : kErrorInvalidData;
                break;
            }
        }
        if (!error && result != ARCHIVE_EOF)
            error = kErrorInvalidData;
    }
    // Freeing the writer closes it, and only then does libarchive set the folder times it held
    // back. It does so by path, so this has to come before the caller renames the folder.
    archive_write_free(writer);
    archive_read_free(reader);
    return error;
}

} // namespace

// Looks from D to Y and returns 0 when none is free. The letter is not reserved by this; the mkdir
// in extractImageToDrive claims it.
char nextFreeDriveLetter()
{
    const std::vector<DriveEntry> drives = driveTable();
    for (char letter = 'D'; letter <= 'Y'; ++letter) {
        bool taken = false;
        for (const DriveEntry& drive : drives)
            taken = taken || drive.letter == letter;
        struct stat info {};
        // A drive being extracted or removed keeps its letter.
        taken = taken || ::lstat((mountsFolder() + "/." + letter + ".partial").c_str(), &info) == 0;
        if (!taken)
            return letter;
    }
    return 0;
}

std::uint32_t extractImageToDrive(const std::string& imageHostPath, char letter)
{
    makeHostFolders(mountsFolder());
    const std::string partial = mountsFolder() + "/." + letter + ".partial";
    const std::string final = mountsFolder() + "/" + letter;
    // mkdir fails on an existing folder, so of two callers with the same letter one goes on and
    // the other is told the drive is busy.
    if (::mkdir(partial.c_str(), 0755) != 0)
        return kErrorBusy;
    const std::uint32_t error = extractInto(imageHostPath, partial);
    // The drive appears whole: the rename is its arrival.
    if (error || ::rename(partial.c_str(), final.c_str()) != 0) {
        deleteTree(fromHostPath(partial));
        return error ? error : kErrorBusy;
    }
    return 0;
}

std::uint32_t removeImageDrive(char letter)
{
    const std::string final = mountsFolder() + "/" + letter;
    const std::string leaving = mountsFolder() + "/." + letter + ".leaving";
    // The rename takes the drive away in one step, so nobody meets a half-deleted tree under its
    // letter. It fails when no such drive folder exists.
    if (::rename(final.c_str(), leaving.c_str()) != 0)
        return kErrorNotReady;
    deleteTree(fromHostPath(leaving));
    return 0;
}

// Returns null with error set, or a handle with error 0. The image's content is not read here, so
// a damaged image shows only on attach.
std::unique_ptr<VirtualDisk> VirtualDisk::open(const std::string& imageWindowsPath, std::uint32_t& error)
{
    const auto host = toHostPath(imageWindowsPath);
    if (!host) {
        error = kErrorPathNotFound;
        return nullptr;
    }
    struct stat info {};
    if (::stat(host->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = kErrorFileNotFound;
        return nullptr;
    }
    error = 0;
    std::unique_ptr<VirtualDisk> disk(new VirtualDisk(*host));
    for (const DriveEntry& drive : driveTable()) {
        if (drive.kind == DriveKind::Optical) {
            std::FILE* record = std::fopen(imageRecord(drive.letter).c_str(), "rb");
            if (!record)
                continue;
            char buffer[4096];
            const std::size_t got = std::fread(buffer, 1, sizeof buffer, record);
            std::fclose(record);
            // attach writes the bare host path without a newline, so the bytes compare directly.
            if (std::string(buffer, got) == *host) {
                disk->m_letter = drive.letter;
                // This handle did not create the drive, so its destructor has to leave it in
                // place; an explicit detach still removes it.
                disk->m_permanent = true;
            }
        }
    }
    return disk;
}

VirtualDisk::~VirtualDisk()
{
    if (m_letter && !m_permanent)
        detach();
}

std::uint32_t VirtualDisk::attach(bool permanent)
{
    // A letter found by open counts too: an image that already has a drive is not extracted a
    // second time.
    if (m_letter)
        return kErrorBusy;
    const char letter = nextFreeDriveLetter();
    if (!letter)
        return kErrorNoMoreItems;
    const std::uint32_t error = extractImageToDrive(m_image, letter);
    if (error)
        return error;
    // Set only after the extraction succeeded, so a failed attach leaves the handle unattached and
    // it can be tried again.
    m_letter = letter;
    m_permanent = permanent;
    if (std::FILE* record = std::fopen(imageRecord(letter).c_str(), "wb")) {
        std::fwrite(m_image.data(), 1, m_image.size(), record);
        std::fclose(record);
    }
    return 0;
}

std::uint32_t VirtualDisk::physicalPath(std::string& out) const
{
    if (!m_letter)
        return kErrorNotReady;
    // The number counts from A, so drive D gives "\\.\CDROM3"; listVolumes reports the same 3 as
    // its device number.
    out = "\\\\.\\CDROM" + std::to_string(m_letter - 'A');
    return 0;
}

std::uint32_t VirtualDisk::detach()
{
    if (!m_letter)
        return kErrorNotReady;
    const std::uint32_t error = removeImageDrive(m_letter);
    ::unlink(imageRecord(m_letter).c_str());
    // The letter is cleared even when the removal failed, so a second detach answers "not ready"
    // and the destructor does not try again.
    m_letter = 0;
    return error;
}

std::vector<VolumeRecord> listVolumes()
{
    std::vector<VolumeRecord> volumes;
    for (const DriveEntry& drive : driveTable()) {
        VolumeRecord volume;
        char id[64];
        // The letter's code fills the last two hex digits, so a letter keeps its volume name from
        // call to call: D is 0x44 and ends the name in "000000000044}\".
        std::snprintf(id, sizeof id, "\\\\?\\Volume{5a454c00-0000-0000-0000-0000000000%02x}\\", drive.letter);
        volume.volumeName = id;
        volume.deviceNumber = static_cast<std::uint32_t>(drive.letter - 'A');
        volume.productId = drive.kind == DriveKind::Optical ? "Virtual DVD-ROM" : "Fixed Disk";
        volume.pathNames.push_back(std::string(1, drive.letter) + ":\\");
        volumes.push_back(volume);
    }
    return volumes;
}

} // namespace zel::os
