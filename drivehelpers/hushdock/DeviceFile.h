#pragma once

#include "oslayer/DeviceIo.h"
#include "oslayer/HResult.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zel::hushdock {

// A small file object over a device handle, for the drive probe: open, device control, close.
// Operations it does not support answer 0x80070032; system errors become HRESULTs (error 0 gives
// 0x8007054F, a positive error 0x8007xxxx of its low 16 bits, a negative one passes unchanged).
class DeviceFile {
public:
    static constexpr zel::os::HResult kNotSupported = static_cast<zel::os::HResult>(0x80070032);

    zel::os::HResult open(const std::string& devicePath);
    zel::os::HResult queryStorageDescriptor(std::vector<std::uint8_t>& output, std::size_t outputSize,
        std::size_t& returned);
    zel::os::HResult control(std::uint32_t code, std::vector<std::uint8_t>& output, std::size_t outputSize,
        std::size_t& returned);
    zel::os::HResult read(void*, std::size_t) { return kNotSupported; }
    zel::os::HResult write(const void*, std::size_t) { return kNotSupported; }
    void close() { m_device.close(); }

    static zel::os::HResult hresultOfError(std::uint32_t error);

private:
    zel::os::VolumeDevice m_device;
};

} // namespace zel::hushdock
