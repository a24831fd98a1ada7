/*
 * Collects resources from the folders of products and records which product version was scanned.
 * The constructor chooses the products, onStartImpl() posts perform(), and perform() lets
 * scanProducts() visit content, install and shared folders before it announces the end. The scan
 * works on ResourceScanProduct copies, so a Product that changes meanwhile does not affect it. The
 * resource manager does the collecting, while the engine database receives the versions.
 */
#include "engine/ProductResourceScan.h"

#include "engine/ResourceManager.h"

#include <productdb/infodb/EngineServices.h>
#include <productdb/products/Product.h>
#include <productdb/statedb/EngineDB.h>

#include <gp/Path.h>
#include <oslayer/Files.h>

namespace ZEL::PX3 {

// Copies what the scan needs out of the product. Without a record the UPID, the internal and
// record names and the version keep their defaults.
ResourceScanProduct ResourceScanProduct::of(const Product& product)
{
    ResourceScanProduct copy;
    copy.installationChange = product.installationChange;
    copy.contentDir = product.contentDir;
    copy.installDir = product.getInstallDir(1);
    copy.name = product.getDisplayName();
    if (const ProductInfo* record = product.record) {
        copy.upid = record->UPID;
        copy.randomUpid = record->upidInvalid;
        copy.internalName = record->InternalName;
        copy.recordName = record->Name;
        // Record types 0 and 4 are measured by their content: with Type 4, content version 2.1 and
        // installed version 2.0, the copy gets 2.1. Other types would get 2.0.
        copy.version = (record->Type == 0 || record->Type == 4) ? product.contentVersion : product.getInstalledVersion(1);
    }
    return copy;
}

// Compares each field that of() fills, because isSameAs() depends on it: a product with a new
// version or folder makes a different scan, which must not be merged with the running one.
bool operator==(const ResourceScanProduct& a, const ResourceScanProduct& b)
{
    return a.upid == b.upid && a.randomUpid == b.randomUpid && a.installationChange == b.installationChange
        && a.contentDir == b.contentDir && a.installDir == b.installDir && a.name == b.name
        && a.internalName == b.internalName && a.recordName == b.recordName && a.version == b.version;
}

ProductResourceScan::ProductResourceScan(std::vector<ResourceScanProduct> products, std::shared_ptr<EngineDB> engineDB,
    std::shared_ptr<ResourceManager> resources, EngineServices& engine)
    : Operation2(Kind)
    , m_engineDB(std::move(engineDB))
    , m_resources(std::move(resources))
    , m_engine(engine)
{
    ZEL::GP::Path folder;
    folder.setDirectory(m_resources ? m_resources->commonFolder() : std::string());
    if (!folder.directoryExists()) {
        // Nothing was collected yet (or it was removed): every set has to be copied again.
        if (m_engineDB)
            m_engineDB->clearResourceCache();
        m_products = std::move(products);
    } else {
        // With the common folder in place, a product needs installationChange 2 or 3 and a UPID
        // that is not random. Of three products with changes 0, 2 and 3, the last two are kept.
        for (ResourceScanProduct& product : products)
            if (!product.randomUpid && (product.installationChange == 2 || product.installationChange == 3))
                m_products.push_back(std::move(product));
    }
    log("ProductResourceScan::ProductResourceScan : " + std::to_string(m_products.size()) + " products need rescan", 5);
}

// Compares the lists left after the constructor's choice, element by element, so the same products
// in another order count as a different scan.
bool ProductResourceScan::isSameAs(const Operation2& other) const
{
    const auto* scan = dynamic_cast<const ProductResourceScan*>(&other);
    return scan != nullptr && scan->m_engineDB == m_engineDB && scan->m_products == m_products;
}

void ProductResourceScan::onStartImpl()
{
    log("ProductResourceScan::onStartImpl", 5);
    if (state() != Running && state() != Failed)
        setState(Running);
    // Posted rather than called, so the listeners hear the Running message queued just before
    // ahead of the long work.
    post([this] { perform(); });
}

bool ProductResourceScan::scanSharedFolder(const ResourceScanProduct& product, const ZEL::GP::Path& common,
    zel::os::FolderEntries& commonEntries)
{
    auto folderOf = [&](const std::string& name) {
        ZEL::GP::Path folder;
        folder.setDirectory(common.fullText + name);
        return folder;
    };
    // Each candidate is probed once, a plain name through the one listing of the common folder
    // that the whole scan shares: most products have no folder there.
    auto existing = [&](const std::string& name, const ZEL::GP::Path& folder) {
        // Such a name is not a single entry of the listing, so the disk is asked: "Maker\Synth"
        // goes to directoryExists(), "Synth" to the listing.
        if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/*?") != std::string::npos)
            return folder.directoryExists();
        const auto attributes = commonEntries.attributes(name);
        return attributes && (*attributes & zel::os::FileAttribute::Directory) != 0;
    };
    ZEL::GP::Path tried = folderOf(product.name);
    bool exists = existing(product.name, tried);
    std::string lastName = product.name;
    // Falls back from the display name to the internal and then the record name, skipping a repeat
    // of the last one tried. With "Synth", "Synth" and "Synth X", two folders are probed at most.
    for (const std::string* next : {&product.internalName, &product.recordName}) {
        if (exists || next->empty() || *next == lastName)
            continue;
        log("ProductResourceScan::perform : " + tried.fullText + " does not exist", 2);
        tried = folderOf(*next);
        exists = existing(*next, tried);
        lastName = *next;
    }
    if (!exists) {
        log("ProductResourceScan::perform : " + tried.fullText + " does not exist", 2);
        // A missing shared folder is no failure; false would keep scanProducts() from storing the
        // product's version.
        return true;
    }
    log("ProductResourceScan::perform : " + tried.fullText, 5);
    return m_resources->scan(tried);
}

void ProductResourceScan::perform()
{
    log("ProductResourceScan::perform : started product resource scan", 5);
    scanProducts();
    log("ProductResourceScan::perform : end of product resource scan", 5);
    // After the commit: whoever hears the finish reads every row of the scan.
    finish(0, nullptr, false);
}

void ProductResourceScan::scanProducts()
{
    // The scan's rows in few commits. A product's version row follows its sets' rows, so no
    // commit holds a product without the sets it was recorded with.
    const EngineDB::Batch batch(m_engineDB.get());
    if (!m_resources)
        return;
    const ResourceManager::Session session(*m_resources);
    // The maker's common folder is asked for once, and listed once, for the whole scan.
    ZEL::GP::Path common;
    const bool hasCommon = m_engine.getPath(8, common);
    std::unique_ptr<zel::os::FolderEntries> commonEntries;
    for (const ResourceScanProduct& product : m_products) {
        bool scanned = true;
        if (!product.contentDir.empty()) {
            log("ProductResourceScan::perform : [content dir] " + product.contentDir, 5);
            ZEL::GP::Path folder;
            folder.setDirectory(product.contentDir);
            scanned = m_resources->scan(folder) && scanned;
        }
        if (!product.installDir.empty()) {
            log("ProductResourceScan::perform : [install dir] " + product.installDir, 5);
            ZEL::GP::Path folder;
            folder.setDirectory(product.installDir);
            // The scan stands left of &&, so it runs even if the content folder failed, and that
            // failure still leaves scanned false.
            scanned = m_resources->scan(folder) && scanned;
        }
        if (hasCommon) {
            // Created for the first product that gets here, so an empty product list does not read
            // the folder.
            if (!commonEntries)
                commonEntries = std::make_unique<zel::os::FolderEntries>(common.fullText);
            scanned = scanSharedFolder(product, common, *commonEntries) && scanned;
        }
        // One failed folder withholds the version row, so the database does not present the
        // product as fully scanned.
        if (scanned && !product.upid.isNull() && !product.randomUpid && m_engineDB)
            m_engineDB->setInstalledVersion(product.upid, product.version);
    }
}

std::shared_ptr<Operation2> ProductResourceScanDef::create() const
{
    // The product list is copied, so the definition can create further scans.
    return std::make_shared<ProductResourceScan>(m_products, m_engineDB, m_resources, m_engine);
}

} // namespace ZEL::PX3
