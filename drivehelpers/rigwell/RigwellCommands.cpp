/*
 * Carries out one driver command per run: runRigwell picks it by name and passes the arguments
 * after it to a helper. Installing and removing both find their devices through
 * devicesWithFirstId, which looks at the first hardware id only. Installing and copying return a
 * failure as an HRESULT, while updating and removing print it to stderr and still end with
 * success.
 */
#include "RigwellCommands.h"

#include "oslayer/Devices.h"
#include "oslayer/ErrorBox.h"
#include "oslayer/Registry.h"

#include <cstdio>

namespace zel::rigwell {

namespace hr = zel::os::hr;
using zel::os::HResult;

namespace {

constexpr const char* kUsage = "Usage: RIGWELL [instroot/copyinf/updatedrv/removebyhwid] [args]";
constexpr std::size_t kPropertyBuffer = 2048;

// Reads the error the device layer keeps from its last failure, so call it directly after the
// failed call, before another device call can replace it.
HResult lastError() { return zel::os::hresultFromWin32(zel::os::lastDeviceError()); }

// The first id of the device's hardware-id property, read into the fixed buffer; none when the read
// fails.
bool firstHardwareId(const std::string& instanceId, std::string& first)
{
    std::uint8_t buffer[kPropertyBuffer];
    std::uint32_t type = 0;
    std::size_t required = 0;
    if (!zel::os::readHardwareIdProperty(instanceId, buffer, sizeof buffer, type, required))
        return false;
    // A list or a single string will do; a property of any other type counts as having no id.
    if (type != zel::os::RegType::MultiString && type != zel::os::RegType::String)
        return false;
    const std::vector<std::string> ids =
        zel::os::regMultiStringFromBytes(std::vector<std::uint8_t>(buffer, buffer + required));
    if (ids.empty())
        return false;
    first = ids.front();
    return true;
}

// The present devices whose first hardware id is `hardwareId`, compared exactly; false when the
// devices cannot be listed.
bool devicesWithFirstId(const std::string& hardwareId, std::vector<std::string>& matches)
{
    std::vector<zel::os::DeviceRecord> devices;
    if (!zel::os::listPresentDevices(devices))
        return false;
    for (const zel::os::DeviceRecord& device : devices) {
        std::string first;
        // A device whose id cannot be read is skipped and does not fail the search. One with the
        // ids PCI\X and ZEL\Second is no match for ZEL\Second.
        if (firstHardwareId(device.instanceId, first) && first == hardwareId)
            matches.push_back(device.instanceId);
    }
    return true;
}

HResult installRoot(const std::string& hardwareId, const std::string& infPath)
{
    // Refused before anything is touched: 197 characters pass, 198 do not.
    if (hardwareId.empty() || hardwareId.size() > kMaxHardwareId)
        return hr::InvalidArg;
    std::vector<std::string> matches;
    if (!devicesWithFirstId(hardwareId, matches))
        return lastError();
    // A device is made only when none carries the id first, so repeating the command adds no
    // second one. The INF's class is read before that, so a missing INF leaves no new device
    // behind.
    if (matches.empty()) {
        std::string className, classGuid, instanceId;
        if (!zel::os::infClass(infPath, className, classGuid))
            return lastError();
        if (!zel::os::createRootDevice(className, classGuid, {hardwareId}, instanceId))
            return lastError();
    }
    return zel::os::updateDriverForDevices(hardwareId, infPath) ? hr::Ok : lastError();
}

HResult copyInf(const std::string& infPath)
{
    std::string stored;
    return zel::os::copyOemInf(infPath, stored) ? hr::Ok : lastError();
}

// Ends with 0 whatever happened, as the maker's installers expect; a failure is still said.
HResult updateDriver(const std::string& hardwareId, const std::string& infPath)
{
    if (!zel::os::updateDriverForDevices(hardwareId, infPath))
        std::fprintf(stderr, "Rigwell: driver update failed: 0x%08X\n", static_cast<unsigned>(lastError()));
    return hr::Ok;
}

HResult removeByHardwareId(const std::string& hardwareId)
{
    std::vector<std::string> matches;
    // When the listing fails, `matches` is still empty and the loop below does nothing.
    if (!devicesWithFirstId(hardwareId, matches))
        std::fprintf(stderr, "Rigwell: devices cannot be listed: 0x%08X\n", static_cast<unsigned>(lastError()));
    for (const std::string& instanceId : matches) {
        // A failed removal is reported and the loop goes on with the remaining devices.
        if (!zel::os::removeDevice(instanceId))
            std::fprintf(stderr, "Rigwell: device removal failed: 0x%08X\n", static_cast<unsigned>(lastError()));
    }
    return hr::Ok;
}

} // namespace

HResult runRigwell(const std::vector<std::string>& arguments)
{
    // The program path counts as the first argument, so three means a command with one argument.
    // This comes before the name is looked at, so even an unknown command shows the box when it
    // stands alone.
    if (arguments.size() < 3) {
        zel::os::showErrorBox("Error", kUsage);
        return hr::InvalidArg;
    }
    // Names are compared exactly: "Instroot" falls through to the last return and gets InvalidArg
    // without the box.
    const std::string& command = arguments[1];
    if (command == "instroot")
        return arguments.size() < 4 ? hr::InvalidArg : installRoot(arguments[2], arguments[3]);
    if (command == "copyinf")
        return copyInf(arguments[2]);
    if (command == "updatedrv")
        return arguments.size() < 4 ? hr::InvalidArg : updateDriver(arguments[2], arguments[3]);
    if (command == "removebyhwid")
        return removeByHardwareId(arguments[2]);
    return hr::InvalidArg;
}

} // namespace zel::rigwell
