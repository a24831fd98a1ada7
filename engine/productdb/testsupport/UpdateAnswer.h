#pragma once

#include "CatalogueGenerator.h"
#include "PlainUpdateFilter.h"

#include "productdb/products/Product.h"
#include "productdb/products/ProductDB.h"
#include "productdb/updates/UpdateDB.h"

#include <memory>
#include <vector>

#include <cstddef>
#include <cstdint>
#include <string>

// The account service's answer to an update request, generated over a catalogue: for each record
// in turn two to six artifacts with versions below, equal to and above the installed one, until
// the wanted count is reached.
namespace productdb_fixtures {

struct UpdateAnswerOptions {
    std::uint32_t seed = 20261228;
    std::size_t artifacts = 10000;
};

struct UpdateAnswer {
    std::string text; // {"response_body":{"artifacts":[ ... ]}}
    std::size_t artifacts = 0;
    std::size_t addons = 0;
    std::size_t newProducts = 0;
    std::size_t players = 0;
    std::size_t withDependencies = 0;
    std::size_t restricted = 0; // another platform or a Windows range that excludes every system
    std::size_t files = 0;
    std::size_t downloaderFiles = 0;
};

// The version the generator treats as installed for record index i (the installation's own).
std::string generatedInstalledVersion(std::size_t index);

UpdateAnswer generateUpdateAnswer(const Catalogue& catalogue, const UpdateAnswerOptions& options);

// The installed products the answer is judged against, as engine products and as plain structs:
// the records of the given indexes with generatedInstalledVersion at their targets (plug-ins 2 and
// 4, applications and content 1).
class AnswerProducts {
public:
    AnswerProducts(const Catalogue& catalogue, const std::vector<std::size_t>& indexes);
    ZEL::PX3::InstalledProductsProvider provider() const;
    const PlainInstallation& plain() const { return m_plain; }

private:
    std::vector<std::unique_ptr<ZEL::PX3::ProductInfo>> m_records;
    std::unordered_map<zel::commons::UPID, std::unique_ptr<ZEL::PX3::Product>> m_products;
    PlainInstallation m_plain;
};

// The engine's provider over a scanned product database: the stored product when it is installed.
ZEL::PX3::InstalledProductsProvider installedProductsOf(const ZEL::PX3::ProductDB& db);
// The same installed products as plain structs.
PlainInstallation plainInstallationOf(const ZEL::PX3::ProductDB& db);

// The records of a list as plain structs, in id order.
std::vector<PlainUpdate> plainUpdatesOf(const ZEL::PX3::UpdateList& list);

// The first `count` indexes.
std::vector<std::size_t> firstIndexes(std::size_t count);

} // namespace productdb_fixtures
