#pragma once

#include "CatalogueGenerator.h"

#include <gp/Path.h>

#include <string>
#include <vector>

// The generated catalogue as the engine finds it on disk: (A) one product-info file per record,
// (B) one "ProductHints.xml" with every record, (C) a JSON product-info database whose FileInfos
// describe the files of A, and product containers whose info part describes one content record.
namespace productdb_fixtures {

// A: "<index> <name>.xml" per record in the folder; answers the files in record order.
std::vector<ZEL::GP::Path> writeRecordFiles(const Catalogue& catalogue, const ZEL::GP::Path& folder);
// B: every record in one hints document.
bool writeHintsFile(const Catalogue& catalogue, const ZEL::GP::Path& file);
// C: every record in "ProductInfos", and the time and MD5 of each of `files` in "FileInfos".
bool writeJsonDatabase(const Catalogue& catalogue, const std::vector<ZEL::GP::Path>& files, const ZEL::GP::Path& file);
// A container whose info part is the record in a hints document and whose name is `version`.
bool writeContainer(const GeneratedRecord& record, const std::string& version, const ZEL::GP::Path& file);

// Writes the bytes to a new file (its folder made first).
bool writeTextFile(const ZEL::GP::Path& file, const std::string& text);

} // namespace productdb_fixtures
