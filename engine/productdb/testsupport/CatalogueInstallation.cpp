/*
 * Puts the first catalogue records that have a registry key on the test's machine and counts what
 * was written. The record's index drives the paths, the version and which variant a record gets,
 * so a test can work out what to expect without reading anything back. The first loop writes files
 * and registry values and collects the used indexes in ascending order; the second part walks that
 * list to fill the database, so it has to run after the loop.
 */
#include "CatalogueInstallation.h"

#include <gp/Path.h>
#include <gp/RegistryKey.h>
#include <oslayer/HostPath.h>
#include <testsupport/PeWriter.h>

#include <sqlite3.h>

#include <filesystem>

namespace productdb_fixtures {

namespace {

enum : std::uint32_t {
    System64Create = 23,
    System32Create = 87,
    UserCreate = 15
};

// Gives an empty string when the Windows path has no host form, so callers go on with an empty
// path instead of an exception.
std::string host(const std::string& windowsText) { return zel::os::toHostPath(windowsText).value_or(""); }

zel::test::PeVersion peVersion(std::size_t index)
{
    return {2, static_cast<std::uint16_t>(index % 50), 0, static_cast<std::uint16_t>(index % 7)};
}

// Returns without a report when the key does not open; otherwise adds or overwrites the given
// values one by one.
void setValues(std::uint32_t place, const std::string& key, const std::vector<std::pair<std::string, std::string>>& values)
{
    ZEL::GP::RegistryKey registry;
    if (!ZEL::GP::openMakerRegistryKey(registry, key, place))
        return;
    for (const auto& [name, value] : values)
        registry.setString(name, value);
}

} // namespace

// Built from the same numbers as the version resource, so the text in the registry and the
// database agrees with the binaries.
std::string installedVersionText(std::size_t index)
{
    const auto v = peVersion(index);
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch) + "." + std::to_string(v.build);
}

InstallationFacts installCatalogue(const Catalogue& catalogue, std::size_t installed, const std::string& palDbWindowsPath,
    std::size_t palRows, std::size_t palLower)
{
    InstallationFacts facts;
    ZEL::GP::Path common;
    common.commonProgramFiles(false);
    // The limit applies to records taken, not to the index. With `installed` 3 and no key on
    // record 1, records 0, 2 and 3 are used.
    for (std::size_t i = 0; i < catalogue.records.size() && facts.installed.size() < installed; ++i) {
        const GeneratedRecord& record = catalogue.records[i];
        if (record.regKey.empty())
            continue;
        std::vector<std::pair<std::string, std::string>> values;
        const std::string base = "gen" + std::to_string(i);
        // Counts a file only when it was really written, and stamps it with the version of the
        // current record.
        auto binary = [&](const std::string& windowsPath) {
            if (zel::test::writePeFile(host(windowsPath), peVersion(i)))
                ++facts.binaries;
        };
        switch (record.kind) {
        case Kind::Plugin:
            values = {{"InstallVSTDir", "C:\\Plugins\\VST\\" + base}, {"InstallVST64Dir", "C:\\Plugins\\VST64\\" + base}};
            binary("C:\\Plugins\\VST\\" + base + "\\" + base + ".dll");
            binary("C:\\Plugins\\VST64\\" + base + "\\" + base + "_x64.dll");
            // The bundle is a folder with the same name as the binary inside it. The path is
            // joined without a separator, so the common folder's text has to end in a backslash.
            binary(common.getDirectory() + "Avid\\Audio\\Plug-Ins\\" + base + "_aax.aaxplugin\\Contents\\x64\\" + base + "_aax.aaxplugin");
            break;
        case Kind::Application: {
            const std::string folder = "C:\\Apps\\app" + std::to_string(i);
            values = {{"InstallDir", folder}};
            // Every twentieth index has its program one level down, while "InstallDir" still names
            // the parent folder; finding that binary means looking into "Bin" as well.
            binary(folder + (i % 20 == 0 ? "\\Bin\\" : "\\") + "app" + std::to_string(i) + ".exe");
            if (record.factoryLibraries != 0) {
                // Content 1.5 meets the sub-folder declaration (up to 1.9), 2.x the registry one,
                // which finds its folder only where "LibraryDir" is written.
                const bool subFolder = i % 3 == 0;
                values.push_back({"ContentDir", "C:\\Content\\app" + std::to_string(i)});
                values.push_back({"ContentVersion", subFolder ? "1.5" : installedVersionText(i)});
                if (!subFolder && i % 2 == 0)
                    values.push_back({"LibraryDir", "Library" + std::to_string(i)});
                facts.factoryLibraries += subFolder || i % 2 == 0;
            }
            break;
        }
        case Kind::Content:
        case Kind::LegacyContent:
        case Kind::UndefinedContent: {
            const std::string folder = "C:\\Content\\" + base;
            // An existing folder is no error here. The path has to stay equal to contentFolderOf,
            // through which the resource sets are placed later.
            std::filesystem::create_directories(host(folder));
            ++facts.contentFolders;
            values = {{"ContentDir", folder}, {"ContentVersion", installedVersionText(i)}};
            break;
        }
        default:
            values = {{"InstallDir", "C:\\Tools\\" + base}};
            break;
        }
        // The second write repeats the same values in the other view, so such a record (index 5,
        // 15, 25) is found in both. Records of the user hive are left out of this.
        setValues(record.userHive ? UserCreate : System64Create, record.regKey, values);
        if (!record.userHive && i % 10 == 5) {
            setValues(System32Create, record.regKey, values);
            ++facts.in32BitView;
        }
        facts.installed.push_back(i);
    }

    // SQLite creates a missing database file but not its folder.
    std::filesystem::create_directories(std::filesystem::path(host(palDbWindowsPath)).parent_path());
    sqlite3* db = nullptr;
    if (sqlite3_open(host(palDbWindowsPath).c_str(), &db) == SQLITE_OK) {
        // One transaction around all the inserts spares a separate commit for each row.
        sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS inst_state (upid varchar(36) NOT NULL, version varchar(16) NOT NULL, PRIMARY KEY (upid));"
                         "BEGIN;",
            nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO inst_state (upid, version) VALUES (?1, ?2);", -1, &insert, nullptr);
        for (std::size_t n = 0; n < palRows && n < facts.installed.size(); ++n) {
            const std::size_t i = facts.installed[n];
            const bool lower = n < palLower;
            const std::string version = lower ? "1.0.0.0" : installedVersionText(i);
            // SQLITE_TRANSIENT makes SQLite take its own copy; `version` below lives only for this
            // round of the loop.
            sqlite3_bind_text(insert, 1, catalogue.records[i].upid.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, version.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert) == SQLITE_DONE) {
                ++facts.palRows;
                facts.palLower += lower;
            }
            // A stepped statement has to be reset before new values can be bound for the next row.
            sqlite3_reset(insert);
        }
        // The statement has to be finalized before the close, which would otherwise be refused as
        // busy, and the commit has to come first or the rows would be rolled back.
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    return facts;
}

} // namespace productdb_fixtures
