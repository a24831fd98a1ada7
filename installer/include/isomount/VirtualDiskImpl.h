#pragma once

#include <oslayer/HResult.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::isomount {

// One ISO image mounted as a read-only CD drive for the length of one installation.
class VirtualDiskImpl {
public:
    explicit VirtualDiskImpl(std::wstring imagePath)
        : imagePath(std::move(imagePath)) {}
    virtual ~VirtualDiskImpl() = default;
    // True when mounted; mountPath then holds the drive root, "E:\".
    virtual bool mount() = 0;
    virtual bool unmount() = 0;

    std::wstring imagePath;
    std::wstring mountPath;
};

// The system's virtual-disk service (Windows 8 and later).
class VirtualDiskImplWindowsDriver : public VirtualDiskImpl {
public:
    using VirtualDiskImpl::VirtualDiskImpl;
    ~VirtualDiskImplWindowsDriver() override; // detaches a disk that is still attached
    bool mount() override;
    bool unmount() override;

private:
    struct Handle;
    std::unique_ptr<Handle> diskHandle;
};

// The maker's virtual CD driver, reached through its device and four control codes.
class VirtualDiskImplZelDriver : public VirtualDiskImpl {
public:
    using VirtualDiskImpl::VirtualDiskImpl;
    ~VirtualDiskImplZelDriver() override; // unmounts
    bool mount() override;
    bool unmount() override;
};

// VirtualDiskImplWindowsDriver from Windows 6.2 SP0 on, else VirtualDiskImplZelDriver.
std::unique_ptr<VirtualDiskImpl> createVirtualDisk(const std::wstring& imagePath);

// "\??\" + the full path, or "\Device\LanmanRedirector\" + a UNC path without its two backslashes.
// None when the result would not fit the driver's 1,024 characters (never cut).
std::optional<std::wstring> toNtPath(const std::wstring& path);

// The driver's control codes.
constexpr std::uint32_t kMountControl = 0x2AC284;
constexpr std::uint32_t kMountWithCompletionControl = 0x2AC2C8;
constexpr std::uint32_t kUnmountControl = 0x2AC288;
constexpr std::uint32_t kListControl = 0x2AC2C4;
constexpr const char* kZelDriverInterfaceClass = "{8CB8D529-0C4C-442D-8175-A27F7670B0F0}";

// The 2,056-byte mount request, little-endian.
struct MountRequest {
    static constexpr std::size_t kSize = 2056;
    std::u16string ntPath; // at most 1,023 characters
    std::uint8_t autoPlay = 1;
    char driveLetter = 0;
    std::array<std::uint8_t, kSize> bytes() const;
};

struct MountedImage {
    std::wstring ntPath;
    std::wstring displayPath;
    char driveLetter = 0;
};

// The list reply: a 32-bit 1 at offset 0, an entry count at 8 (at most 50 read), 8-byte entries
// from 12 (letter, three bytes, a 32-bit offset of the NT path as zero-ended UTF-16).
struct MountListReply {
    static constexpr std::size_t kMaxSize = 8192;
    static std::optional<std::vector<MountedImage>> parse(const std::uint8_t* data, std::size_t size);
};

// HRESULT of a system error: 0 gives 0x8007054F, a positive one 0x8007xxxx, a negative one itself.
zel::os::HResult hresultFromError(std::int32_t error);

// Activates the AutoPlay monitor before a mount through the maker's driver.
zel::os::HResult startAutorunMonitor();

} // namespace zel::isomount
