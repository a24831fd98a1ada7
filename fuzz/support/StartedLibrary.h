#pragma once

// Starts the platform library (and the XML layer, where the target links it) once, as the programs'
// start-up does, and stops them at exit as their shut-down does.
#include "FuzzSupport.h"

#include <gp/Library.h>
#if __has_include(<zelxml/Init.h>)
#include <zelxml/Init.h>
#define FUZZ_WITH_XML_LAYER 1
#endif

namespace fuzz {

inline void stopLibrary()
{
#ifdef FUZZ_WITH_XML_LAYER
    zelxml::terminate();
#endif
    if (ZEL::GP::isInitialized())
        ZEL::GP::terminate();
}

inline void startLibrary()
{
    freshMachine();
    check(ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion,
              ZEL::GP::kLibraryVersion),
        "the platform library does not start");
#ifdef FUZZ_WITH_XML_LAYER
    zelxml::initialize(0x2000000, 0xF0002);
#endif
    atExit(stopLibrary);
}

} // namespace fuzz
