// orvane-engine-fixture --root DIR --installed N --known M --seed S
//
// Writes a whole generated machine (engine_machine::writeGeneratedMachine) into the system root DIR:
// N installed products and M more records known but not installed, with the resource sets of some
// content folders (a few in containers, some known to pal.db already).
#include "machine/GeneratedMachine.h"

#include <gp/Library.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: orvane-engine-fixture --root DIR --installed N --known M --seed S\n");
    return 2;
}

bool readCount(const char* text, unsigned long& out)
{
    char* end = nullptr;
    out = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' && out <= 100000;
}

} // namespace

int main(int argc, char** argv)
{
    std::string root;
    unsigned long installed = 0, known = 0, seed = 20261227;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--root")
            root = argv[i + 1];
        else if (option == "--installed" ? !readCount(argv[i + 1], installed)
                : option == "--known"    ? !readCount(argv[i + 1], known)
                : option == "--seed"     ? (seed = std::strtoul(argv[i + 1], nullptr, 10), false)
                                         : true)
            return usage();
    }
    if (root.empty() || argc % 2 == 0)
        return usage();
    // The machine lives below the system root; the platform library finds it there.
    ::setenv("ZEL_SYSTEM_ROOT", root.c_str(), 1);
    if (!ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion)) {
        std::fprintf(stderr, "orvane-engine-fixture: the platform library does not start on %s\n", root.c_str());
        return 1;
    }
    engine_machine::GeneratedMachine machine;
    std::string error;
    const bool written = engine_machine::writeGeneratedMachine(installed, known, std::uint32_t(seed), machine, error);
    if (!written)
        std::fprintf(stderr, "orvane-engine-fixture: %s\n", error.c_str());
    else
        std::printf("records %zu, installed %zu, binaries %zu, content folders %zu, pal.db rows %zu (%zu older), "
                    "resource sets %zu (%zu containers, %zu known)\n",
            machine.files, machine.facts.installed.size(), machine.facts.binaries,
            machine.facts.contentFolders, machine.facts.palRows, machine.facts.palLower,
            machine.resources.sets.size(), machine.resources.containers, machine.resources.seededRows);
    ZEL::GP::terminate();
    return written ? 0 : 1;
}
