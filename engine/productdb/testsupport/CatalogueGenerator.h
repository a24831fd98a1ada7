#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Generated product-info records for tests and benchmarks: the mix of a real catalogue, made from
// a fixed seed, written as XML and JSON text by plain text building (never through the record
// writers under test), each with the checksum computed from the generator's own field text.
namespace productdb_fixtures {

enum class Kind {
    Content,
    LegacyContent,
    UndefinedContent,
    Plugin,
    Application,
    Bundle,
    Driver,
    Utility
};

struct GeneratedRecord {
    Kind kind = Kind::Content;
    std::string name;
    std::string upid; // 8-4-4-4-12, lower case
    std::vector<std::uint32_t> snpids; // the record's own and its flavours' numbers, ascending
    std::string xml; // one "Product" element
    std::string json; // one object with "Item" = "Product"
    std::string checksum; // what the record's checksum must be
    std::string checksumText; // the field text it is the digest of
    bool carriesHash = false; // the XML "hash" attribute and the JSON "hash" member are given
    std::size_t flavours = 0;
    std::size_t supersessions = 0;
    std::size_t factoryLibraries = 0;
    std::size_t registryLibraries = 0;
    std::size_t directMembers = 0;
    std::vector<std::size_t> memberIndexes; // the records its direct members name
    std::string supersededMaxVersion; // the superseded record (the one before) up to this version
    std::size_t nestedBundles = 0;
    bool legacyBundleName = false;
    std::string regKey; // the registry key its entries are found under
    bool userHive = false; // ScanMode "user"
};

struct Catalogue {
    std::vector<GeneratedRecord> records;

    // A "ProductHints" document with every record / an object {"Products": [ ... ]}.
    std::string xmlDocument() const;
    std::string jsonDocument() const;
    std::size_t count(Kind kind) const;
};

struct GeneratorOptions {
    std::uint32_t seed = 20261227;
    std::size_t records = 2400;
};

Catalogue generateCatalogue(const GeneratorOptions& options);

} // namespace productdb_fixtures
