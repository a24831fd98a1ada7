#pragma once

#include <cstdint>
#include <string>

namespace zel::os {

// A COM result value (HRESULT): negative is failure.
using HResult = std::int32_t;

namespace hr {
constexpr HResult Ok = 0;
constexpr HResult False = 1;
constexpr HResult NotImplemented = static_cast<HResult>(0x80004001);
constexpr HResult NoInterface = static_cast<HResult>(0x80004002);
constexpr HResult Abort = static_cast<HResult>(0x80004004);
constexpr HResult Fail = static_cast<HResult>(0x80004005);
constexpr HResult Unexpected = static_cast<HResult>(0x8000FFFF);
constexpr HResult InvalidArg = static_cast<HResult>(0x80070057);
constexpr HResult ClassNotRegistered = static_cast<HResult>(0x80040154); // REGDB_E_CLASSNOTREG
constexpr HResult ServerExecFailure = static_cast<HResult>(0x80080005); // CO_E_SERVER_EXEC_FAILURE
constexpr HResult Disconnected = static_cast<HResult>(0x80010108); // RPC_E_DISCONNECTED
constexpr HResult ObjectNotRunning = static_cast<HResult>(0x800401E3); // MK_E_UNAVAILABLE
constexpr HResult FilenameTooLong = static_cast<HResult>(0x800700CE); // HRESULT_FROM_WIN32(206)
} // namespace hr

// HRESULT_FROM_WIN32 as SetupAPI callers use it: a value that is zero or negative as a signed
// 32-bit number (SetupAPI's own 0xE000xxxx errors) passes unchanged, any other becomes
// 0x8007xxxx with its low 16 bits.
HResult hresultFromWin32(std::uint32_t error);

// Windows exit codes are 32-bit, ours 8-bit: S_OK ends with status 0; any other value with its low
// byte, or 1 when that byte is 0, so that a failure never reads as success.
int exitStatusOf(HResult result);

// "HRESULT 0x%08X": the whole value, for the last line a program prints.
std::string hresultLine(HResult result);

} // namespace zel::os
