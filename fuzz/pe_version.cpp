// The version reader of Windows binaries over hostile files: nothing in the file is trusted, so any
// bytes give a version or none, the same each time, without reading outside the file.
#include "FuzzSupport.h"

#include <oslayer/FileVersion.h>
#include <oslayer/HostPath.h>
#include <oslayer/SystemRoot.h>

#include <string>

namespace {

const char* const kFile = "C:\\fuzz\\program.exe";
std::string g_host;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::freshMachine();
    g_host = zel::os::toHostPath(kFile).value_or("");
    fuzz::check(!g_host.empty(), "no host path for the input file");
    zel::os::makeHostFolders(g_host.substr(0, g_host.rfind('/')));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::writeHostFile(g_host, data, size);
    const auto first = zel::os::fileVersion(kFile);
    const auto second = zel::os::fileVersion(kFile);
    fuzz::check(first.has_value() == second.has_value(), "the same file gives a version only once");
    if (first) {
        fuzz::check(first->major == second->major && first->minor == second->minor && first->patch == second->patch
                && first->build == second->build,
            "the same file gives two versions");
    }
    return 0;
}
