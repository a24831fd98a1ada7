#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel::os {

// SetupAPI's device list and driver store. Devices live in one SQLite file below
// <system root>/devices/ (WAL, one transaction per change, safe for several processes; a change
// waits for another writer up to a busy time-out). Every call leaves a Windows error number as the
// calling thread's last error (GetLastError): 0 after a success, else a Win32 error or one of
// SetupAPI's 0xE000xxxx values.

namespace DeviceError {
constexpr std::uint32_t Success = 0;
constexpr std::uint32_t FileNotFound = 2;
constexpr std::uint32_t AccessDenied = 5;
constexpr std::uint32_t InvalidFunction = 1;
constexpr std::uint32_t InvalidParameter = 87;
constexpr std::uint32_t InsufficientBuffer = 122;
constexpr std::uint32_t Busy = 170;
constexpr std::uint32_t InvalidData = 13;
constexpr std::uint32_t SectionNotFound = 0xE0000101; // an INF without [Version]
constexpr std::uint32_t LineNotFound = 0xE0000102; // [Version] without Class=
constexpr std::uint32_t DeviceInstanceExists = 0xE0000207;
constexpr std::uint32_t NoSuchDevinst = 0xE000020B;
} // namespace DeviceError

std::uint32_t lastDeviceError();

struct DeviceRecord {
    std::string instanceId; // "ROOT\CDROM\0000"
    std::string className;
    std::string classGuid;
    std::vector<std::string> hardwareIds;
    bool present = true;
    std::string installedInf; // Windows path of the INF in the driver store, empty when none
    std::string driveLetters; // of the device's volumes, "F" or "FG"
};

// SetupDiGetClassDevs(DIGCF_ALLCLASSES | DIGCF_PRESENT), by instance id.
bool listPresentDevices(std::vector<DeviceRecord>& devices);

// SetupDiGetDeviceRegistryProperty(SPDRP_HARDWAREID) into the caller's buffer: the multi-string in
// UTF-16LE (each id, its zero, one more zero). `required` gets the size it needs; a buffer too small
// fails with ERROR_INSUFFICIENT_BUFFER. `type` is REG_MULTI_SZ (7).
bool readHardwareIdProperty(const std::string& instanceId, std::uint8_t* buffer, std::size_t size,
    std::uint32_t& type, std::size_t& required);

// SetupDiGetINFClass: [Version] Class= and ClassGUID= of an INF (Windows path).
bool infClass(const std::string& infPath, std::string& className, std::string& classGuid);

// SetupDiCreateDeviceInfo(DICD_GENERATE_ID) + the hardware-id property + DIF_REGISTERDEVICE, whole or
// not at all: a present root-enumerated device "ROOT\<CLASS>\0000" (the first free number).
bool createRootDevice(const std::string& className, const std::string& classGuid,
    const std::vector<std::string>& hardwareIds, std::string& instanceId);

// DIF_REMOVE: the device and the drive letters attached to it go.
bool removeDevice(const std::string& instanceId);

// SetupCopyOEMInf: the INF (Windows path) copied to C:\Windows\INF\oem<N>.inf of the system root;
// an INF of the same content keeps its earlier name. `storedPath` gets the Windows path.
bool copyOemInf(const std::string& infPath, std::string& storedPath);

// UpdateDriverForPlugAndPlayDevices(INSTALLFLAG_FORCE): the INF goes to the driver store and is
// recorded on every present device that carries the hardware id (at any position).
// ERROR_NO_SUCH_DEVINST when none does, ERROR_FILE_NOT_FOUND for a missing INF.
bool updateDriverForDevices(const std::string& hardwareId, const std::string& infPath);

// The maker's virtual CD driver's drives: the emulated driver attaches a drive letter to its device;
// the storage query then answers for that drive as the driver would.
bool attachDriveLetter(const std::string& instanceId, char letter);
bool detachDriveLetter(char letter);
std::optional<DeviceRecord> deviceOfDrive(char letter);

} // namespace zel::os
