#pragma once

#include "CatalogueInstallation.h"

#include <cstddef>
#include <string>
#include <vector>

// Resource sets in the content folders of an installed catalogue, as products ship them: 30 % of
// the content folders get a "PAResources" set with a ".meta" file (a tenth of them one level
// deeper, below a vendor), 5 % a ".zelcnt" container of 2 to 10 resource items, and the engine
// database remembers some of the sets as copied already (the common resource folder then exists).
namespace productdb_fixtures {

struct GeneratedResourceSet {
    std::size_t record = 0; // record index
    std::string type;
    std::string vendor; // empty for the maker's own
    std::string product; // the product folder's name, the record's Name
    std::string version; // as the ".meta" file says
    std::size_t files = 0; // besides the ".meta"
    bool inContainer = false;
    bool seeded = false; // rsrc_cache holds its version already
};

struct ResourceFacts {
    std::vector<GeneratedResourceSet> sets;
    std::size_t containers = 0;
    std::size_t seededRows = 0;
};

// The folder of content record `index` ("C:\Content\gen<index>\").
std::string contentFolderOf(std::size_t index);
// The ".meta" text of a set.
std::string resourceMetaText(const GeneratedResourceSet& set);

ResourceFacts installResources(const Catalogue& catalogue, const InstallationFacts& installation,
    const std::string& palDbWindowsPath);

} // namespace productdb_fixtures
