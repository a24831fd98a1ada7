#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::os {

// SetupDiGetClassDevs(DIGCF_PRESENT | DIGCF_DEVICEINTERFACE) with SetupDiGetDeviceInterfaceDetail:
// the interface paths of the present devices that expose an interface class ("{8CB8D529-...}").
// Here one class has devices: the maker's virtual CD driver's, exposed by every present device of
// setup class CDROM that has a driver installed (its INF recorded, as Rigwell leaves it).
std::vector<std::string> deviceInterfacePaths(const std::string& interfaceClassGuid);

// GetLogicalDrives: bit 0 is A:, from the drive table.
std::uint32_t logicalDrives();

// A device opened by its interface path (CreateFileW, OPEN_EXISTING) for DeviceIoControl with
// buffered input and output. Failures leave a Windows error number in error().
class DeviceFile {
public:
    // ERROR_FILE_NOT_FOUND for a path that names no present interface.
    bool open(const std::string& interfacePath);
    bool isOpen() const { return !m_instanceId.empty(); }
    // DeviceIoControl: `output` gets at most `outputSize` bytes, `returned` their count.
    bool control(std::uint32_t code, const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output,
        std::size_t outputSize, std::size_t& returned);
    std::uint32_t error() const { return m_error; }

private:
    std::string m_instanceId;
    std::uint32_t m_error = 0;
};

// The emulated virtual CD driver answers its four requests with the driver's buffers:
//   0x2AC284 mount: a 2,056-byte request (NT path as zero-ended UTF-16 in 2,048 bytes, the AutoPlay
//            flag at 2,048, the drive letter at 2,049, 32-bit 1 at 2,052); the image is extracted as
//            an attach does and its drive attached to the driver's device.
//   0x2AC2C8 mount with completion: the same, answering 8 bytes, a handle for waitCompletion.
//   0x2AC288 unmount: the NT path of a mounted image, zero-ended UTF-16.
//   0x2AC2C4 list: 32-bit 1, 32-bit 0, a 32-bit count, 8-byte entries (letter, three bytes, offset of
//            the NT path) and the paths; at most the output size.
// Mounted images are kept below <system root>/devices/, so every process sees the same driver.

// WaitForSingleObject on a completion handle of the driver: true when signalled within `timeoutMs`.
bool waitCompletion(std::uint64_t handle, std::uint32_t timeoutMs);
// CloseHandle of a completion handle.
void closeCompletion(std::uint64_t handle);

} // namespace zel::os
