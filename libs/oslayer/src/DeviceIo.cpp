/*
 * Answers storage queries and control codes for a drive letter by building the bytes a Windows
 * driver would return, and reads such bytes back. A VolumeDevice is opened on a path, which fixes
 * the letter; later calls look the drive up again, so one that has gone since is noticed. The
 * device table decides whether an optical drive is the virtual CD. Results are reported through
 * the per-thread error number shared with the device table code.
 */
#include "oslayer/DeviceIo.h"

#include "oslayer/Devices.h"
#include "oslayer/Drives.h"
#include "oslayer/VirtualCdDriver.h"

#include <cctype>
#include <cstring>

namespace zel::os {

namespace detail {
// Defined in Devices.cpp; it sets the number that lastDeviceError() returns.
void setLastDeviceError(std::uint32_t error);
}

namespace {

constexpr std::size_t kHeader = 36; // STORAGE_DEVICE_DESCRIPTOR up to RawDeviceProperties

void putUInt32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getUInt32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(bytes[at + static_cast<std::size_t>(i)]) << (8 * i);
    return value;
}

// A descriptor as a driver fills it in: header, raw properties, then the id texts with their zeros.
std::vector<std::uint8_t> descriptor(std::uint8_t deviceType, std::uint8_t busType, const char* vendor,
    const char* product, const std::vector<std::uint8_t>& raw)
{
    std::vector<std::uint8_t> bytes(kHeader + raw.size());
    bytes[8] = deviceType;
    bytes[10] = deviceType == 5; // removable media for optical drives
    std::memcpy(bytes.data() + kHeader, raw.data(), raw.size());
    // Adds a text with its closing zero and returns where it starts. With 20 raw bytes the first
    // text lies at 36 + 20 = 56, and after "VELMORA" and its zero the next lies at 64.
    const auto append = [&](const char* text) {
        const auto offset = static_cast<std::uint32_t>(bytes.size());
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
        return offset;
    };
    // These calls grow the vector before putUInt32 writes, which works because it takes the vector
    // by reference and indexes it afterwards. The field at 24, the serial number offset, stays 0.
    putUInt32(bytes, 12, append(vendor));
    putUInt32(bytes, 16, append(product));
    putUInt32(bytes, 20, append("1.0"));
    putUInt32(bytes, 28, busType);
    putUInt32(bytes, 32, static_cast<std::uint32_t>(raw.size()));
    // The total goes in last, once the texts have been added.
    putUInt32(bytes, 0, static_cast<std::uint32_t>(bytes.size())); // Version
    putUInt32(bytes, 4, static_cast<std::uint32_t>(bytes.size())); // Size
    return bytes;
}

// An optical drive alone is not enough: the letter must also be attached to a device in the table.
// That lookup changes the thread's last error, so callers set theirs afterwards.
bool isVirtualCdDrive(char letter)
{
    const std::optional<DriveEntry> drive = driveFor(letter);
    return drive && drive->kind == DriveKind::Optical && deviceOfDrive(letter).has_value();
}

} // namespace

bool VolumeDevice::open(const std::string& devicePath)
{
    // Cleared first, so a failed open does not leave the earlier drive selected.
    m_letter = 0;
    // Accepts exactly six characters such as \\.\E: in either case; a trailing backslash is
    // refused.
    if (devicePath.size() != 6 || devicePath.compare(0, 4, "\\\\.\\") != 0 || devicePath[5] != ':'
        || !std::isalpha(static_cast<unsigned char>(devicePath[4]))) {
        detail::setLastDeviceError(DeviceError::InvalidParameter);
        return false;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(devicePath[4])));
    if (!driveFor(letter)) {
        detail::setLastDeviceError(DeviceError::FileNotFound);
        return false;
    }
    m_letter = letter;
    detail::setLastDeviceError(DeviceError::Success);
    return true;
}

bool VolumeDevice::queryStorageDescriptor(std::vector<std::uint8_t>& output, std::size_t outputSize,
    std::size_t& returned)
{
    returned = 0;
    const std::optional<DriveEntry> drive = isOpen() ? driveFor(m_letter) : std::nullopt;
    if (!drive) {
        detail::setLastDeviceError(isOpen() ? DeviceError::FileNotFound : DeviceError::InvalidParameter);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (isVirtualCdDrive(m_letter)) {
        std::vector<std::uint8_t> raw(20, 0);
        std::memcpy(raw.data() + 4, kVirtualCdDriverId, sizeof kVirtualCdDriverId);
        bytes = descriptor(5, kVirtualCdBusType, "VELMORA", kVirtualCdProductId, raw);
    } else if (drive->kind == DriveKind::Optical) {
        bytes = descriptor(5, 14, "Msft", "Virtual DVD-ROM", {}); // an image of the system's own service
    } else {
        bytes = descriptor(0, 11, "Linux", "Host Disk", {}); // SATA
    }
    // Eight bytes hold the Version and Size fields, the least a caller needs to learn the full
    // length.
    if (outputSize < 8) {
        detail::setLastDeviceError(DeviceError::InsufficientBuffer);
        return false;
    }
    // A short buffer gets a cut descriptor and still succeeds: with room for 8 bytes, the caller
    // reads Size from them and asks again with enough room.
    returned = std::min(outputSize, bytes.size());
    output.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(returned));
    detail::setLastDeviceError(DeviceError::Success);
    return true;
}

bool VolumeDevice::control(std::uint32_t code, std::vector<std::uint8_t>& output, std::size_t outputSize,
    std::size_t& returned)
{
    returned = 0;
    if (!isOpen()) {
        detail::setLastDeviceError(DeviceError::InvalidParameter);
        return false;
    }
    // The code is compared first, so other codes are refused without opening the device table.
    if (code != kVirtualCdIdentifyControl || !isVirtualCdDrive(m_letter)) {
        detail::setLastDeviceError(DeviceError::InvalidFunction);
        return false;
    }
    if (outputSize < 1) {
        detail::setLastDeviceError(DeviceError::InsufficientBuffer);
        return false;
    }
    output.assign(1, 1);
    returned = 1;
    detail::setLastDeviceError(DeviceError::Success);
    return true;
}

bool readStorageDescriptor(const std::vector<std::uint8_t>& bytes, std::size_t returned, StorageDescriptorView& out)
{
    // Trusts neither count alone: the smaller one bounds the reads below.
    const std::size_t size = std::min(returned, bytes.size());
    if (size < kHeader)
        return false;
    out.busType = static_cast<std::uint8_t>(getUInt32(bytes, 28));
    const std::uint32_t productOffset = getUInt32(bytes, 16);
    out.productId.clear();
    // An offset of 0 means no product text. One past the end also leaves it empty, and strnlen
    // stops at the end of the data if the closing zero was cut off.
    if (productOffset && productOffset < size) {
        const auto* start = reinterpret_cast<const char*>(bytes.data() + productOffset);
        out.productId.assign(start, strnlen(start, size - productOffset));
    }
    // The stated length is capped by what follows the header: 20 claimed in 46 returned bytes
    // gives 10.
    const std::size_t rawLength = std::min<std::size_t>(getUInt32(bytes, 32), size - kHeader);
    out.rawProperties.assign(bytes.begin() + kHeader, bytes.begin() + static_cast<std::ptrdiff_t>(kHeader + rawLength));
    return true;
}

} // namespace zel::os
