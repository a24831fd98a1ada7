#pragma once

#include "oslayer/HResult.h"

#include <string>
#include <vector>

namespace zel::hushdock {

// The exe module: registration switches, or the local server with its shutdown monitor.
class CHushdockModule {
public:
    // The program's arguments after its name; answers the HRESULT the program ends with.
    zel::os::HResult run(const std::vector<std::string>& arguments);

    // The registry entries, per machine (HKLM\SOFTWARE\Classes) or per user (HKCU\Software\Classes);
    // `modulePath` is the program's Windows path.
    static zel::os::HResult registerServer(bool perUser, const std::string& modulePath);
    static zel::os::HResult unregisterServer(bool perUser);

private:
    zel::os::HResult serve();
};

} // namespace zel::hushdock
