// Rigwell: installs, updates and removes the virtual CD driver for the maker's installers.
#include "CommandLineSplitter.h"
#include "RigwellCommands.h"

#include "oslayer/Process.h"

#include <cstdio>

int main()
{
    const zel::os::HResult result = zel::rigwell::runRigwell(zel::rigwell::splitCommandLine(zel::os::processCommandLine()));
    std::printf("%s\n", zel::os::hresultLine(result).c_str());
    std::fflush(stdout);
    return zel::os::exitStatusOf(result);
}
