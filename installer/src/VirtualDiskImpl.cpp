/*
 * Mounts disk images and reports where they appear, choosing the driver by Windows version. The
 * Windows driver opens and attaches the image, then searches the system's volumes for the virtual
 * drive that belongs to it. The remaining functions convert between paths, error codes and the
 * byte layouts exchanged with the other driver: toNtPath() produces the kind of path that
 * MountRequest packs and that MountListReply::parse() turns back for display.
 */
#include "isomount/VirtualDiskImpl.h"

#include "WideText.h"

#include <oslayer/SystemFacts.h>
#include <oslayer/VirtualDisk.h>

#include <cstdio>

namespace zel::isomount {

using zel::installer::detail::narrow;
using zel::installer::detail::widen;

// Exists from a successful open until unmount() drops it, so a set diskHandle tells the destructor
// that there is something to detach.
struct VirtualDiskImplWindowsDriver::Handle {
    std::unique_ptr<zel::os::VirtualDisk> disk;
};

std::unique_ptr<VirtualDiskImpl> createVirtualDisk(const std::wstring& imagePath)
{
    // 6.2 is Windows 8, the first release that can mount ISO images by itself.
    if (zel::os::windowsVersionAtLeast(6, 2, 0))
        return std::make_unique<VirtualDiskImplWindowsDriver>(imagePath);
    return std::make_unique<VirtualDiskImplZelDriver>(imagePath);
}

// Wraps a positive Win32 error in a failing HRESULT: 5 becomes 0x80070005. 0 gets a failure code
// of its own, since it would otherwise read as S_OK. A negative value already is an HRESULT and is
// returned as it is.
zel::os::HResult hresultFromError(std::int32_t error)
{
    if (error == 0)
        return static_cast<zel::os::HResult>(0x8007054F);
    if (error > 0)
        return static_cast<zel::os::HResult>(0x80070000u | (static_cast<std::uint32_t>(error) & 0xFFFF));
    return error;
}

std::optional<std::wstring> toNtPath(const std::wstring& path)
{
    constexpr std::size_t kLimit = 1024; // characters with the ending zero
    if (path.empty() || path.size() >= kLimit)
        return std::nullopt;
    std::wstring nt;
    if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\')
        nt = L"\\Device\\LanmanRedirector\\" + path.substr(2);
    else
        nt = L"\\??\\" + path;
    // Tested again because the prefix adds to the length: a local path of 1020 characters passes
    // the first test but reaches 1024 with its prefix.
    if (nt.size() >= kLimit)
        return std::nullopt;
    return nt;
}

VirtualDiskImplWindowsDriver::~VirtualDiskImplWindowsDriver()
{
    if (diskHandle)
        unmount();
}

bool VirtualDiskImplWindowsDriver::mount()
{
    std::uint32_t error = 0;
    auto disk = zel::os::VirtualDisk::open(narrow(imagePath), error);
    if (!disk)
        return false;
    // Kept from here on even if a later step fails, so that the destructor detaches an image that
    // was attached but not located.
    diskHandle = std::make_unique<Handle>();
    diskHandle->disk = std::move(disk);
    if (diskHandle->disk->attach(true) != 0)
        return false;

    std::string physical;
    if (diskHandle->disk->physicalPath(physical) != 0)
        return false;
    for (const zel::os::VolumeRecord& volume : zel::os::listVolumes()) {
        if (volume.productId.rfind("Virtual DVD-ROM", 0) != 0)
            continue;
        char device[32];
        std::snprintf(device, sizeof device, "\\\\.\\CDROM%u", volume.deviceNumber);
        // A drive with device number 1 is compared as \\.\CDROM1 with the path of the attached
        // disk, which picks this image when several virtual drives exist. A volume without a path
        // name cannot be used as a mount path.
        if (physical == device && !volume.pathNames.empty()) {
            mountPath = widen(volume.pathNames.front());
            break;
        }
    }
    return !mountPath.empty();
}

// The handle is dropped even when detaching fails, so a second call returns false and the
// destructor does not try again.
bool VirtualDiskImplWindowsDriver::unmount()
{
    if (!diskHandle)
        return false;
    const bool detached = diskHandle->disk->detach() == 0;
    diskHandle.reset();
    return detached;
}

std::array<std::uint8_t, MountRequest::kSize> MountRequest::bytes() const
{
    std::array<std::uint8_t, kSize> out{};
    // Stops after 1023 units so that the last of the 1024 stays zero and ends the string. Units
    // are stored low byte first in bytes 0 to 2047; the fields follow from 2048, and bytes not set
    // here stay zero.
    for (std::size_t i = 0; i < ntPath.size() && i < 1023; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(ntPath[i] & 0xFF);
        out[2 * i + 1] = static_cast<std::uint8_t>(ntPath[i] >> 8);
    }
    out[2048] = autoPlay;
    out[2049] = static_cast<std::uint8_t>(driveLetter);
    out[2052] = 1;
    return out;
}

// Reads a 12-byte header with the count at offset 8, then records of 8 bytes: the drive letter in
// the first byte, the path's offset from the start of the reply in the last four. Record 1 thus
// starts at byte 20. At most 50 records are read, and a reply that ends early yields those that
// fit.
std::optional<std::vector<MountedImage>> MountListReply::parse(const std::uint8_t* data, std::size_t size)
{
    const auto get32 = [data](std::size_t at) {
        return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 | std::uint32_t(data[at + 2]) << 16
            | std::uint32_t(data[at + 3]) << 24;
    };
    if (size < 12 || get32(0) != 1)
        return std::nullopt;
    const std::uint32_t count = std::min<std::uint32_t>(get32(8), 50);
    std::vector<MountedImage> images;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 12 + 8 * std::size_t(i);
        if (entry + 8 > size)
            break;
        MountedImage image;
        image.driveLetter = static_cast<char>(data[entry]);
        // The reply is the driver's: every offset is checked against what it sent.
        for (std::size_t at = get32(entry + 4); at + 1 < size; at += 2) {
            const wchar_t c = static_cast<wchar_t>(data[at] | (data[at + 1] << 8));
            if (c == 0)
                break;
            image.ntPath.push_back(c);
        }
        const std::wstring dos = L"\\??\\";
        const std::wstring lanman = L"\\Device\\LanmanRedirector";
        // Reverses toNtPath(): the local prefix is removed, and \Device\LanmanRedirector\srv\share
        // becomes \\srv\share, as the remainder already starts with one backslash. Other paths are
        // shown as received.
        if (image.ntPath.rfind(dos, 0) == 0)
            image.displayPath = image.ntPath.substr(dos.size());
        else if (image.ntPath.rfind(lanman, 0) == 0)
            image.displayPath = L"\\" + image.ntPath.substr(lanman.size());
        else
            image.displayPath = image.ntPath;
        images.push_back(image);
    }
    return images;
}

} // namespace zel::isomount
