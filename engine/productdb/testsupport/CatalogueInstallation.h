#pragma once

#include "CatalogueGenerator.h"

#include <cstddef>
#include <string>
#include <vector>

// The generated catalogue installed on the test's machine: the maker's registry entries of the
// first `installed` records (some also in the 32-bit view, those with ScanMode "user" in the user
// hive), their binaries with version resources (plug-ins per target, AAX in its bundle layout,
// some applications in "Bin", those declaring factory libraries with content of their own),
// content folders, and a "pal.db" that knows most of them.
namespace productdb_fixtures {

struct InstallationFacts {
    std::vector<std::size_t> installed; // record indexes
    std::size_t binaries = 0;
    std::size_t contentFolders = 0;
    std::size_t palRows = 0;
    std::size_t palLower = 0; // rows holding a version below the installed one
    std::size_t in32BitView = 0;
    // Host applications given a content folder and version that one of their factory-library
    // declarations applies to (with its registry value where it asks for one).
    std::size_t factoryLibraries = 0;
};

// Versions installed: 2.<index mod 50>.0.<index mod 7>; pal.db rows hold the same, or 1.0.0.0.
std::string installedVersionText(std::size_t index);

InstallationFacts installCatalogue(const Catalogue& catalogue, std::size_t installed, const std::string& palDbWindowsPath,
    std::size_t palRows, std::size_t palLower);

} // namespace productdb_fixtures
