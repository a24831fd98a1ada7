/*
 * Wraps device calls so that each gives an HRESULT: Ok on success, otherwise the layer's last
 * device error, read right after the failing call and translated.
 */
#include "DeviceFile.h"

#include "oslayer/Devices.h"

namespace zel::hushdock {

using zel::os::HResult;

HResult DeviceFile::hresultOfError(std::uint32_t error)
{
    const auto value = static_cast<std::int32_t>(error);
    // A failed call that left error 0 must not look like a success, so it gets a failure code of
    // its own.
    if (value == 0)
        return static_cast<HResult>(0x8007054F); // a failure without an error number
    // A set top bit marks a value that is already a failure HRESULT.
    if (value < 0)
        return value;
    // Error 5 becomes 0x80070005.
    return static_cast<HResult>(0x80070000u | (error & 0xFFFFu));
}

HResult DeviceFile::open(const std::string& devicePath)
{
    return m_device.open(devicePath) ? zel::os::hr::Ok : hresultOfError(zel::os::lastDeviceError());
}

HResult DeviceFile::queryStorageDescriptor(std::vector<std::uint8_t>& output, std::size_t outputSize,
    std::size_t& returned)
{
    return m_device.queryStorageDescriptor(output, outputSize, returned) ? zel::os::hr::Ok
                                                                         : hresultOfError(zel::os::lastDeviceError());
}

HResult DeviceFile::control(std::uint32_t code, std::vector<std::uint8_t>& output, std::size_t outputSize,
    std::size_t& returned)
{
    return m_device.control(code, output, outputSize, returned) ? zel::os::hr::Ok
                                                                : hresultOfError(zel::os::lastDeviceError());
}

} // namespace zel::hushdock
