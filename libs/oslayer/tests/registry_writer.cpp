// Writes <count> DWORD values named "<prefix><n>" under HKCU\Software\Stress, one write each:
// a second process for the registry's concurrency test. Exits 0 when every write succeeded.
#include "oslayer/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string prefix = argv[1];
    const int count = std::atoi(argv[2]);
    const zel::os::RegKeyPath key{zel::os::Hive::CurrentUser, zel::os::RegistryView::View64, "Software\\Stress"};
    if (const long result = zel::os::regCreateKey(key)) {
        std::fprintf(stderr, "create failed: %ld %s\n", result, zel::os::lastRegistryError().c_str());
        return 3;
    }
    for (int n = 0; n < count; ++n) {
        const long result = zel::os::regSetValue(key, prefix + std::to_string(n),
            {zel::os::RegType::Dword, zel::os::regDwordBytes(std::uint32_t(n))});
        if (result != 0) {
            std::fprintf(stderr, "write %d failed: %ld %s\n", n, result, zel::os::lastRegistryError().c_str());
            return 4;
        }
    }
    return 0;
}
