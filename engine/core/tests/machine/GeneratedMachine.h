#pragma once

#include <CatalogueGenerator.h>
#include <CatalogueInstallation.h>
#include <CatalogueResources.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A whole generated machine in the running system root: one product-info file per record in the
// engine's shared product-info folder, the registry entries, binaries and content folders of the
// first `installed` records, and a "pal.db" that knows most of them, so that a scan finds new,
// updated and unchanged products, and the resource sets of some content folders (some in
// containers, some known to "pal.db"). `known` more records are known but not installed. The platform
// library must be started on the root.
namespace engine_machine {

struct GeneratedMachine {
    productdb_fixtures::Catalogue catalogue;
    productdb_fixtures::InstallationFacts facts;
    productdb_fixtures::ResourceFacts resources;
    std::size_t files = 0;
    std::string infoFolder; // Windows form, ends in a backslash
    std::string palDb;

    // What a scan must find against "pal.db": installed records without a row, with an older row,
    // with their own version.
    std::size_t plannedNew() const { return facts.installed.size() - facts.palRows; }
    std::size_t plannedUpdated() const { return facts.palLower; }
    std::size_t plannedUnchanged() const { return facts.palRows - facts.palLower; }
};

// False, with the reason, when the engine's folders cannot be had or a file was not written.
bool writeGeneratedMachine(std::size_t installed, std::size_t known, std::uint32_t seed, GeneratedMachine& machine,
    std::string& error);

} // namespace engine_machine
