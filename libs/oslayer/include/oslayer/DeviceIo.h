#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::os {

// A volume device opened by its Windows device path ("\\.\X:", CreateFileW with OPEN_EXISTING), for
// the storage property query and device control requests, answered from the drive table and the
// device table. Failures leave a Windows error number, as lastDeviceError() tells.
class VolumeDevice {
public:
    // ERROR_FILE_NOT_FOUND for a letter the drive table does not have, ERROR_INVALID_PARAMETER for
    // another kind of path.
    bool open(const std::string& devicePath);
    void close() { m_letter = 0; }
    bool isOpen() const { return m_letter != 0; }

    // IOCTL_STORAGE_QUERY_PROPERTY (StorageDeviceProperty, PropertyStandardQuery): the
    // STORAGE_DEVICE_DESCRIPTOR bytes, at most `outputSize` of them. `returned` gets their count.
    bool queryStorageDescriptor(std::vector<std::uint8_t>& output, std::size_t outputSize, std::size_t& returned);
    // DeviceIoControl with no input: the output bytes (at most `outputSize`).
    bool control(std::uint32_t code, std::vector<std::uint8_t>& output, std::size_t outputSize, std::size_t& returned);

private:
    char m_letter = 0;
};

// The parts of a STORAGE_DEVICE_DESCRIPTOR a caller reads (offsets as Windows lays them out).
struct StorageDescriptorView {
    std::uint8_t busType = 0;
    std::string productId;
    std::vector<std::uint8_t> rawProperties;
};
bool readStorageDescriptor(const std::vector<std::uint8_t>& bytes, std::size_t returned, StorageDescriptorView& out);

} // namespace zel::os
