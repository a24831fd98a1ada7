/*
 * Turns Win32 error codes into HRESULT values, and those into exit statuses and printable lines.
 */
#include "oslayer/HResult.h"

#include <cstdio>

namespace zel::os {

HResult hresultFromWin32(std::uint32_t error)
{
    const auto value = static_cast<HResult>(error);
    // Zero and values with the top bit set pass unchanged; 5 becomes 0x80070005.
    if (value <= 0)
        return value;
    return static_cast<HResult>(0x80070000u | (error & 0xFFFFu));
}

int exitStatusOf(HResult result)
{
    if (result == hr::Ok)
        return 0;
    // 0x80070005 gives 5. A failure whose low byte is 0, such as 0x80070100, gives 1 so that it
    // does not look like success.
    const int low = static_cast<int>(static_cast<std::uint32_t>(result) & 0xFFu);
    return low == 0 ? 1 : low;
}

std::string hresultLine(HResult result)
{
    char text[32];
    std::snprintf(text, sizeof text, "HRESULT 0x%08X", static_cast<unsigned>(result));
    return text;
}

} // namespace zel::os
