/*
 * Looks up single fields of /proc/self/status by name and restarts the kernel's peak counter
 * through clear_refs.
 */
#include "testsupport/ProcessMemory.h"

#include <fstream>
#include <string>

namespace zel::test {

namespace {

long statusKib(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon makes the name match whole; stol then skips blanks and stops at the unit, so
        // "VmRSS:  2048 kB" gives 2048.
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::stol(line.substr(key.size() + 1));
    }
    return -1;
}

} // namespace

long residentKib()
{
    return statusKib("VmRSS");
}

long peakResidentKib()
{
    return statusKib("VmHWM");
}

void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace zel::test
