/*
 * Brings the libraries under the client up and down in mirrored order, so a step added to one side
 * belongs at the opposite end of the other.
 */
#include "startup/ProcessStart.h"

#include "engine/StaticCommunicator.h"
#include "gp/Library.h"
#include "gp/SystemInfo.h"
#include "oslayer/Power.h"
#include "zelxml/Init.h"

namespace zel::cloud::client {

void initializePlatformLibrary()
{
    ZEL::GP::setLanguage(nullptr);
    ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", 0x2030000, 0xF0002);
    zelxml::initialize(0x2000000, 0xF0002);
    ZEL::PA::initializeCommunicator();
}

void shutDownPlatformLibrary()
{
    ZEL::PA::deinitializeCommunicator();
    zelxml::terminate();
    ZEL::GP::terminate();
}

void keepSystemAwake()
{
    zel::os::setThreadExecutionState(zel::os::ES_CONTINUOUS | zel::os::ES_DISPLAY_REQUIRED | zel::os::ES_SYSTEM_REQUIRED);
}

commons::VersionNumber operatingSystemVersion()
{
    // Asks the system only while the shared facts lack a version; either way the answer is read
    // from the facts.
    if (!ZEL::GP::SystemInfo::facts().osVersionKnown)
        ZEL::GP::getOsVersion();
    return ZEL::GP::SystemInfo::facts().osVersion;
}

} // namespace zel::cloud::client
