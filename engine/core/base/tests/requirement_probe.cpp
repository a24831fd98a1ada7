// Prints the running version, then for each argument "min:max" (either may be empty) whether a
// Windows requirement with that range matches this system (matchesOsVersion, and matchesPlatform for
// every format at version 1.0), and whether an element with minOSVersionWin/maxOSVersionWin of it
// is admitted (matchesPlatformXml). One line "<os> <platform> <xml>" per argument, 1 or 0.
#include "engine/Requirement.h"

#include <gp/Library.h>
#include <zelxml/Document.h>
#include <zelxml/Init.h>

#include <iostream>
#include <string>

using namespace ZEL::PX3;

int main(int argc, char** argv)
{
    if (!ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion))
        return 2;
    zelxml::initialize(0x2000000, 0xF0002);
    std::cout << runningOsVersion().toString(4) << "\n";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t colon = arg.find(':');
        const std::string min = arg.substr(0, colon);
        const std::string max = colon == std::string::npos ? std::string() : arg.substr(colon + 1);
        Requirement requirement;
        requirement.platform = 1;
        requirement.setMinOsVersionWin(min);
        requirement.setMaxOsVersionWin(max);

        std::string xml = "<e";
        if (!min.empty())
            xml += " minOSVersionWin=\"" + min + "\"";
        if (!max.empty())
            xml += " maxOSVersionWin=\"" + max + "\"";
        xml += "/>";
        zelxml::Document document;
        document.parse(xml.data(), xml.size());
        xercesc::DOMElement* element = nullptr;
        const bool admitted = document.element(element, -1) && matchesPlatformXml(runningOsVersion(), element);
        std::cout << matchesOsVersion(requirement) << " "
                  << matchesPlatform(requirement, 255, VersionNumber::fromString("1.0")) << " " << admitted << "\n";
    }
    return 0;
}
