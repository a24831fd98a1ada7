// orvane-engine-fixture --root DIR --installed N --known M --seed S
//
// Writes a whole generated machine into the system root DIR: one product-info file per record in
// the shared product-info folder, the registry entries, binaries and content folders of the first
// N records, and a "pal.db" that knows most of them, so that a scan finds new, updated and
// unchanged products, and the resource sets of some content folders (a few in containers, some
// known to pal.db already). M more records are known but not installed.
#include "engine/Engine.h"

#include <CatalogueFiles.h>
#include <CatalogueInstallation.h>
#include <CatalogueResources.h>

#include <gp/Library.h>
#include <gp/Path.h>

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
                 : option == "--known"   ? !readCount(argv[i + 1], known)
                 : option == "--seed"    ? (seed = std::strtoul(argv[i + 1], nullptr, 10), false)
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
    const auto catalogue =
        productdb_fixtures::generateCatalogue({std::uint32_t(seed), std::size_t(installed + known)});
    ZEL::PX3::Engine& engine = ZEL::PX3::Engine::instance();
    ZEL::GP::Path infoFolder, database;
    if (!engine.getPath(2, infoFolder) || !engine.getPath(7, database)) {
        std::fprintf(stderr, "orvane-engine-fixture: the engine's folders cannot be had\n");
        return 1;
    }
    database.setFileName("pal.db");
    const auto files = productdb_fixtures::writeRecordFiles(catalogue, infoFolder);
    // About a tenth of the installed products are new to the database and a twentieth older there.
    const std::size_t palRows = installed - installed / 10;
    const auto facts = productdb_fixtures::installCatalogue(catalogue, installed, database.fullText, palRows,
                                                            installed / 20);
    const auto resources = productdb_fixtures::installResources(catalogue, facts, database.fullText);
    std::printf("records %zu, installed %zu, binaries %zu, content folders %zu, pal.db rows %zu (%zu older), "
                "resource sets %zu (%zu containers, %zu known)\n",
                files.size(), facts.installed.size(), facts.binaries, facts.contentFolders, facts.palRows,
                facts.palLower, resources.sets.size(), resources.containers, resources.seededRows);
    ZEL::GP::terminate();
    return files.size() == catalogue.records.size() ? 0 : 1;
}
