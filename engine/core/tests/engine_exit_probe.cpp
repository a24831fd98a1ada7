// Starts the engine through the API and returns from main without taking it down, so that the
// engine's own destructor runs at process exit. Exits 0 when the start succeeded.
#include "engine/StaticCommunicator.h"

#include <gp/Library.h>

int main()
{
    if (!ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion))
        return 2;
    const bool started = ZEL::PA::initializeCommunicator() == ZEL::PA::ERROR_NO_ERROR;
    // The library stops as main ends; the engine itself is left to its destructor.
    ZEL::GP::terminate();
    return started ? 0 : 3;
}
