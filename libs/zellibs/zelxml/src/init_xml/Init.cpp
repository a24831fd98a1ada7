#include "zelxml/Init.h"

#include "init_xml/Started.h"

#include <gp/Assertion.h>
#include <gp/Library.h>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

namespace zelxml {

namespace {

bool g_initialized = false;

constexpr const char* kSource = "src/init_xml";

} // namespace

bool detail::started()
{
    return g_initialized;
}

void initialize(std::uint32_t interfaceVersion, std::uint32_t libraryVersion)
{
    if (g_initialized)
        ZEL::GP::assertionFailed(kSource, 39);
    // Only a check: the application has started the platform library already, and a second start
    // would be a failed check of its own.
    ZEL::GP::checkLibraryVersion(ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion);
    if (interfaceVersion != 0x2000000)
        ZEL::GP::assertionFailed(kSource, 97);
    if ((libraryVersion & 0xFFFF) != 2)
        ZEL::GP::assertionFailed(kSource, 100);
    if ((libraryVersion >> 16) != 0xF)
        ZEL::GP::assertionFailed(kSource, 103);
    try {
        xercesc::XMLPlatformUtils::Initialize("en_US");
    } catch (const xercesc::XMLException&) {
        // Parsing will then fail on its own; start-up goes on.
    }
    g_initialized = true;
}

void terminate()
{
    if (!g_initialized)
        return;
    g_initialized = false;
    xercesc::XMLPlatformUtils::Terminate();
}

} // namespace zelxml
