/*
 * Turns a seed into a machine on disk, step by step: the catalogue comes first, then its
 * product-info files, then the installation with its "pal.db" rows, and last the resource sets,
 * which need the facts of the installation.
 */
#include "GeneratedMachine.h"

#include <CatalogueFiles.h>

#include <engine/Engine.h>

#include <gp/Path.h>

namespace engine_machine {

bool writeGeneratedMachine(std::size_t installed, std::size_t known, std::uint32_t seed, GeneratedMachine& machine,
    std::string& error)
{
    machine.catalogue = productdb_fixtures::generateCatalogue({seed, installed + known});
    ZEL::PX3::Engine& engine = ZEL::PX3::Engine::instance();
    ZEL::GP::Path infoFolder, database;
    if (!engine.getPath(2, infoFolder) || !engine.getPath(7, database)) {
        error = "the engine's folders cannot be had";
        return false;
    }
    database.setFileName("pal.db");
    machine.infoFolder = infoFolder.fullText;
    machine.palDb = database.fullText;
    machine.files = productdb_fixtures::writeRecordFiles(machine.catalogue, infoFolder).size();
    if (machine.files != machine.catalogue.records.size()) {
        error = "only " + std::to_string(machine.files) + " product-info files were written";
        return false;
    }
    // About a tenth of the installed products are new to the database and a twentieth older there.
    const std::size_t palRows = installed - installed / 10;
    // With 100 installed, 90 get a row and 5 of those are older: 10 new, 5 updated, 85 unchanged.
    // Below 10 installed the division leaves none new.
    machine.facts = productdb_fixtures::installCatalogue(machine.catalogue, installed, database.fullText, palRows,
        installed / 20);
    machine.resources = productdb_fixtures::installResources(machine.catalogue, machine.facts, database.fullText);
    return true;
}

} // namespace engine_machine
