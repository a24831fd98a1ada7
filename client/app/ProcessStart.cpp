#include "ProcessStart.h"

#include "Communicator.h"
#include "gp/Library.h"
#include "oslayer/Power.h"

namespace zel::cloud::client {

namespace {

// The XML layer is started between the platform library and the engine. It is not in the tree
// yet (issue 5); these two are the seam it plugs into.
void initializeXmlLayer() {}
void terminateXmlLayer() {}

} // namespace

void initializePlatformLibrary()
{
    ZEL::GP::setLanguage(nullptr);
    ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", 0x2030000, 0xF0002);
    initializeXmlLayer();
    ZEL::PA::initializeCommunicator();
}

void shutDownPlatformLibrary()
{
    ZEL::PA::deinitializeCommunicator();
    terminateXmlLayer();
    ZEL::GP::terminate();
}

void keepSystemAwake()
{
    zel::os::setThreadExecutionState(zel::os::ES_CONTINUOUS | zel::os::ES_DISPLAY_REQUIRED | zel::os::ES_SYSTEM_REQUIRED);
}

// The system facts are not in the tree yet (issue 5): the null version until they are.
commons::VersionNumber operatingSystemVersion() { return {}; }

// The working folder with its lock is built on its own branch (issue 8): no folder until it is.
QString workingDirectoryPath(const QString&) { return {}; }

} // namespace zel::cloud::client
