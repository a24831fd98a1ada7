/*
 * Adds resource sets to the content folders that installCatalogue made, either as loose files or
 * packed in a container, and then enters some loose sets in the database as known already. It
 * works from the installed indexes, so the installation has to come first. Each set written is
 * appended to `facts.sets`, and the length of that list in turn decides which later sets get a
 * vendor or are seeded. The database part then reads the finished list.
 */
#include "CatalogueResources.h"

#include "CatalogueFiles.h"

#include <gp/Path.h>
#include <oslayer/HostPath.h>
#include <support/ContainerWriter.h>

#include <sqlite3.h>

#include <filesystem>

namespace productdb_fixtures {

namespace {

// The same three kinds for which installCatalogue creates a content folder; the two lists have to
// stay in step.
bool isContent(Kind kind)
{
    return kind == Kind::Content || kind == Kind::LegacyContent || kind == Kind::UndefinedContent;
}

// Fixed bytes with a PNG signature, different per file.
std::string pictureBytes(std::size_t record, std::size_t file)
{
    // Record 12, file 1 gives the eight signature bytes followed by "gen12-1"; no image data
    // follows, so this suits comparing bytes and not decoding.
    return std::string("\x89PNG\r\n\x1a\n", 8) + "gen" + std::to_string(record) + "-" + std::to_string(file);
}

ZEL::GP::Path file(const std::string& windowsText)
{
    return ZEL::GP::Path(windowsText);
}

} // namespace

// Takes the catalogue index, not the position among content records, and ends in a backslash so
// that callers can append names directly.
std::string contentFolderOf(std::size_t index)
{
    return "C:\\Content\\gen" + std::to_string(index) + "\\";
}

// An empty vendor leaves the element out altogether, just as it leaves out the folder level.
std::string resourceMetaText(const GeneratedResourceSet& set)
{
    std::string text = "<?xml version=\"1.0\"?>\n<resource version=\"" + set.version + "\">";
    if (!set.vendor.empty())
        text += "<vendor>" + set.vendor + "</vendor>";
    return text + "<name>" + set.product + "</name><type>" + set.type + "</type></resource>\n";
}

ResourceFacts installResources(const Catalogue& catalogue, const InstallationFacts& installation,
    const std::string& palDbWindowsPath)
{
    ResourceFacts facts;
    std::size_t content = 0;
    for (const std::size_t index : installation.installed) {
        const GeneratedRecord& record = catalogue.records[index];
        if (!isContent(record.kind))
            continue;
        // Counts content records only, so the shares below are shares of content folders, whatever
        // other kinds lie between them.
        const std::size_t c = content++;
        const std::string folder = contentFolderOf(index);
        // Remainders 0, 3 and 6 make three in ten. Containers take remainder 1, so no folder gets
        // both forms.
        if (c % 10 == 0 || c % 10 == 3 || c % 10 == 6) {
            // The list length before the append is the set's position, containers included. With
            // enough content records, positions 2 and 6 are seeded and position 9 gets the vendor;
            // position 22 falls to a container and stays unseeded. The file count 2 stands for the
            // two pictures below.
            GeneratedResourceSet set{index, "image", facts.sets.size() % 10 == 9 ? "Acme Audio" : "", record.name,
                "1." + std::to_string(index % 10) + ".0.0", 2, false, facts.sets.size() % 4 == 2};
            const std::string setFolder =
                folder + "PAResources\\image\\" + (set.vendor.empty() ? "" : set.vendor + "\\") + set.product + "\\";
            writeTextFile(file(setFolder + "logo.png"), pictureBytes(index, 0));
            // A picture in a sub-folder and with an upper-case extension, so that nesting and
            // letter case are covered too.
            writeTextFile(file(setFolder + "Large\\Logo@2x.PNG"), pictureBytes(index, 1));
            writeTextFile(file(setFolder + set.product + ".meta"), resourceMetaText(set));
            facts.sets.push_back(set);
        }
        if (c % 20 == 1) {
            // `files` starts as the number of items including the meta. Index 13 gives 2 + 5 = 7:
            // the meta and table1 to table6, which leaves 6 in the recorded set.
            GeneratedResourceSet set{index, "database", "", record.name, "2.0.0." + std::to_string(index % 10),
                2 + index % 8, true, false};
            zel::test::ContainerSpec spec;
            spec.name = "resources";
            spec.sections.push_back({});
            auto& items = spec.sections.back().items;
            // Item names carry the folder path with bars in place of backslashes.
            const std::string prefix = ".PAResources|database|" + set.product + "|";
            items.push_back({prefix + set.product + ".meta", 1, 0, resourceMetaText(set)});
            for (std::size_t k = 1; k < set.files; ++k)
                items.push_back({prefix + "table" + std::to_string(k) + ".db", std::uint32_t(k + 1), 0,
                    "table " + std::to_string(k)});
            // Lacks the resource prefix and is not counted in `files`. Its number 99 stays clear
            // of the others, which end at 9.
            items.push_back({"readme.txt", 99, 0, "not a resource"});
            // Has to wait until the loop has used the full count, and to come before the set is
            // copied into the facts.
            --set.files; // the meta item is no file of the set
            writeTextFile(file(folder + "gen" + std::to_string(index) + ".zelcnt"), zel::test::buildContainer(spec));
            ++facts.containers;
            facts.sets.push_back(set);
        }
    }

    bool seeded = false;
    for (const GeneratedResourceSet& set : facts.sets)
        seeded = seeded || set.seeded;
    // Without a seeded set neither the common folder nor the table is touched.
    if (!seeded)
        return facts;
    // A machine that collected resources before: the folder exists and the database knows the sets.
    ZEL::GP::Path documents;
    documents.commonDocuments(false);
    std::filesystem::create_directories(zel::os::toHostPath(documents.fullText + "ZEL Resources").value_or(""));
    sqlite3* db = nullptr;
    if (sqlite3_open(zel::os::toHostPath(palDbWindowsPath).value_or("").c_str(), &db) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed as
        // well. The sets on disk are still reported, with no seeded rows.
        sqlite3_close(db);
        return facts;
    }
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS rsrc_cache (level_1 varchar(64) NOT NULL, type varchar(32) NOT NULL, "
                     "version varchar(16) NOT NULL, PRIMARY KEY (level_1, type));",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO rsrc_cache (level_1, type, version) VALUES (?1, ?2, ?3);", -1, &insert,
        nullptr);
    for (const GeneratedResourceSet& set : facts.sets) {
        if (!set.seeded)
            continue;
        const std::string level = set.vendor.empty() ? set.product : set.vendor + "|" + set.product;
        sqlite3_bind_text(insert, 1, level.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, set.type.c_str(), -1, SQLITE_TRANSIENT);
        // The very version from the set's meta text, so the row describes the set as it lies in
        // the folder.
        sqlite3_bind_text(insert, 3, set.version.c_str(), -1, SQLITE_TRANSIENT);
        // No transaction is opened here, so each finished insert is committed by itself.
        if (sqlite3_step(insert) == SQLITE_DONE)
            ++facts.seededRows;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return facts;
}

} // namespace productdb_fixtures
