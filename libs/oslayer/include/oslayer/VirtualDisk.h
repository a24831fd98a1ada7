#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::os {

// The system's virtual-disk service for ISO images (OpenVirtualDisk, AttachVirtualDisk,
// GetVirtualDiskPhysicalPath, DetachVirtualDisk). An attached image is extracted read-only below
// <system root>/mounts/<letter>/ and becomes an optical drive of the drive table on the next free
// letter; its arrival and its removal are device-change broadcasts. Only folders and regular files
// are extracted (Windows shows an image's Rock Ridge links and device nodes as nothing), never
// outside the drive's folder and never through a link. Results are Windows error numbers, 0 for success.
class VirtualDisk {
public:
    // OpenVirtualDisk(ISO, read-only). ERROR_FILE_NOT_FOUND for a missing image, ERROR_PATH_NOT_FOUND
    // for a path without a host mapping. A handle on an image that a permanent attach left attached
    // can detach it.
    static std::unique_ptr<VirtualDisk> open(const std::string& imageWindowsPath, std::uint32_t& error);
    // CloseHandle: a disk attached without `permanent` is detached; a permanent one stays.
    ~VirtualDisk();
    VirtualDisk(const VirtualDisk&) = delete;
    VirtualDisk& operator=(const VirtualDisk&) = delete;

    // ERROR_INVALID_DATA (13) for a file that is not a readable ISO image, ERROR_NOT_ENOUGH_MEMORY
    // style failures as ERROR_DISK_FULL (112), no free letter as ERROR_NO_MORE_ITEMS (259), already
    // attached through this handle as ERROR_BUSY (170).
    std::uint32_t attach(bool permanent);
    // "\\.\CDROM<n>" of the attached disk; ERROR_NOT_READY (21) when it is not attached.
    std::uint32_t physicalPath(std::string& out) const;
    // Removes the drive and its folder; ERROR_NOT_READY when it is not attached.
    std::uint32_t detach();

private:
    explicit VirtualDisk(std::string imageHostPath)
        : m_image(std::move(imageHostPath)) {}

    std::string m_image;
    char m_letter = 0;
    bool m_permanent = false;
};

// One volume as FindFirstVolume/FindNextVolume, the storage query, IOCTL_STORAGE_GET_DEVICE_NUMBER and
// GetVolumePathNamesForVolumeName report it: every drive of the drive table.
struct VolumeRecord {
    std::string volumeName; // "\\?\Volume{...}\"
    std::string productId; // "Virtual DVD-ROM" for an attached image
    std::uint32_t deviceNumber = 0; // the n of "\\.\CDROM<n>" for optical drives
    std::vector<std::string> pathNames; // "E:\"
};
std::vector<VolumeRecord> listVolumes();

// The extraction behind an attach, shared with other image drivers of the layer: the image (host
// path) below mounts/<letter>/, announced when complete. 0 or a Windows error as attach answers.
std::uint32_t extractImageToDrive(const std::string& imageHostPath, char letter);
// The drive's folder removed, announced as a removal. 0, or ERROR_NOT_READY when it has none.
std::uint32_t removeImageDrive(char letter);
// The first letter from D: on that the drive table does not hold; 0 when none is free.
char nextFreeDriveLetter();

} // namespace zel::os
