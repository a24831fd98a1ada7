// Hushdock: the AutoPlay monitor's local server, or its registration by a switch.
#include "HushdockModule.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const zel::os::HResult result = zel::hushdock::CHushdockModule().run(arguments);
    std::printf("%s\n", zel::os::hresultLine(result).c_str());
    std::fflush(stdout);
    return zel::os::exitStatusOf(result);
}
