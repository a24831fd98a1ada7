/*
 * Finds the products installed on this computer, stores them and answers queries about them. The
 * products container owns the Product objects under their UPID and display name; the side tables
 * hold plain pointers, so whatever adds, re-keys or destroys a product must update them too. A
 * full scan stores what each record yields, then links bundles, settles integrated engines, purges
 * what is not installed and applies supersessions, in that order. Product-info records belong to
 * the other database, apart from the library records this code allocates and gives back itself.
 * Queries by relevance, count and name read a packed list in name order, refreshed when the store
 * or the products' state has changed.
 */
#include "productdb/products/ProductDB.h"

#include <engine/SNPID.h>
#include <gp/FileInformation.h>
#include <zelxml/Document.h>

#include <boost/bimap.hpp>

#include <utility>

namespace ZEL::PX3 {

using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

std::string versionText(const VersionNumber& version)
{
    return version.toString(4);
}

// Bundles sold before bundles had member lists of their own: they count as installed without any.
bool isLegacyBundleName(const std::string& name)
{
    // The comparison is exact, case included. insertProduct turns a match into the legacyBundle
    // flag, which lets assignBundleMembers keep the bundle without a single installed member.
    return name == "ZEL Omnibund 2" || name == "Omnibund 3" || name == "ZEL Omnibund Essentials";
}

// Legacy library container file name <-> the library's product number.
using LegacyLibraryTable = boost::bimap<std::string, std::uint32_t>;

// Built on the first call and constant afterwards, so the reference may be kept. A bimap holds
// each file name and each number once: insert() leaves out a row that repeats either side, and the
// earlier row stands.
const LegacyLibraryTable& legacyLibraryFiles()
{
    static const LegacyLibraryTable table = [] {
        const std::pair<const char*, std::uint32_t> rows[] = {
#include "productdb/products/LegacyLibraryFiles.inc"
        };
        LegacyLibraryTable built;
        for (const auto& [name, number] : rows)
            built.insert({name, number});
        return built;
    }();
    return table;
}

// The extension of the location's file name without its point, as written.
std::string extensionOf(const std::string& fileName)
{
    // The last point decides: "a.b.zpl" gives "zpl". A name without a point and one that ends in a
    // point both give an empty string.
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

} // namespace

ProductDB::ProductDB(std::shared_ptr<ProductInfoDB> infoDB, std::shared_ptr<EngineDB> stateDB)
    : productInfoDB(std::move(infoDB))
    , engineDB(std::move(stateDB))
{
    // Works without a product-info database as well: clear() needs one only to release library
    // records, and none exist yet.
    clear();
    if (productInfoDB)
        m_replacedListener = productInfoDB->addReplacedListener([this](ProductInfo& record, const UPID& previous) { recordReplaced(record, previous); });
}

ProductDB::~ProductDB()
{
    // The listener captures this, so it is taken off before anything is torn down; a replaced
    // record must not reach a store that is half gone.
    if (productInfoDB)
        productInfoDB->removeReplacedListener(m_replacedListener);
    clear();
}

void ProductDB::clear()
{
    // The indexes of plain pointers are emptied before the container that owns the products, so
    // none of them outlasts what it points to.
    hostProducts.clear();
    bundleProducts.clear();
    m_byNumber.clear();
    m_byAuthApp.clear();
    m_indexedNumbers.clear();
    m_indexedAuthApp.clear();
    products.clear();
    m_byUpidTable.clear();
    storeChanged();
    // Released after the products are gone, since each product keeps a pointer to its record. The
    // set is empty when there is no product-info database, because library records come from its
    // pool.
    for (ProductInfo* record : m_libraryRecords)
        productInfoDB->pool().release(record);
    m_libraryRecords.clear();
    m_imageNames.clear();
    m_imageCache.clear();
}

// ---------------------------------------------------------------------------------------------
// Scans

void ProductDB::scanInstalledProducts(const ProgressCallback& progress)
{
    log("ProductDB::scanInstalledProducts", 5);
    const std::vector<ProductInfo*> records = productInfoDB->recordsByInternalName();
    std::uint64_t index = 0;
    for (ProductInfo* record : records) {
        scanProduct(*record);
        if (progress) {
            // A new object for each call, not used again here once handed over. The index counts
            // the records finished before this one's report: with three records the callback sees
            // 0, 1 and 2 of 3.
            auto* data = new tProgressData();
            data->done = index;
            data->total = records.size();
            progress(record->Name, data);
        }
        ++index;
    }
    // Bundles come before the purge: a bundle left without installed members is set to
    // NotInstalled here and is then dropped with the others.
    assignBundleMembers();

    // indexProduct fills hostProducts from records with HostMode 1. An integrated engine counts
    // only beside such a product, which can be told only after every record has been scanned.
    const bool haveHost = !hostProducts.empty();
    for (const ProductRef& product : products.get<ByUpid>()) {
        if (product->installState == Product::MaybeIntegratedEngine)
            product->installState = haveHost ? Product::IntegratedEngine : Product::NotInstalled;
    }

    // Gathered first and erased afterwards, because erasing inside the loop would invalidate the
    // iterator it stands on.
    std::vector<Product*> purged;
    for (const ProductRef& product : products.get<ByUpid>()) {
        if (product->installState == Product::NotInstalled || product->installState == Product::BundleMember)
            purged.push_back(product.get());
    }
    for (Product* product : purged)
        eraseProduct(product);

    // Runs on what the purge left, so a product that is not installed neither supersedes another
    // nor is superseded.
    applySupersessions();
}

bool ProductDB::scanProduct(const ProductInfo& record)
{
    // A record without a product number (0) is looked up by its UPID instead.
    const std::uint32_t number = productIdOf(record).snpid;
    Product* stored = number != 0 ? findProductByNumber(number) : findProduct(record.UPID);
    if (stored) {
        // A stored product is scanned again in place and keeps its index entries. The answer is
        // true whatever state the scan finds; dropping it is left to the purge of a full scan.
        stored->scanProductInstallation();
        return true;
    }
    // The product refers to the stored record, which outlives it.
    Product* product = makeProduct(const_cast<ProductInfo*>(&record));
    product->scanProductInstallation();
    // Nothing refers to the new product yet, so a plain delete is enough; the record stays with
    // its database.
    if (product->installState == Product::NotInstalled) {
        delete product;
        return false;
    }
    // The product must not be used after this call: storeProduct destroys it when its UPID is
    // already taken. The answer is true in that case as well.
    insertProduct(product);
    return true;
}

// Scans one record, loading product infos from disk if it is not known yet. The folders of path
// kinds 2 and 3 are tried in that order until the record turns up, and a kind without a path is
// passed over. Unlike a full scan, nothing is purged afterwards and neither bundles nor
// supersessions are worked out again.
void ProductDB::scanSingleRecord(const std::function<ProductInfo*()>& findRecord)
{
    ProductInfo* record = findRecord();
    for (std::int32_t kind : {2, 3}) {
        if (record)
            break;
        ZEL::GP::Path folder;
        if (!productInfoDB->engine().getPath(kind, folder))
            continue;
        productInfoDB->loadProductInfosFromDirectory(folder, 1);
        record = findRecord();
    }
    if (record)
        scanProduct(*record);
}

void ProductDB::scanSingleProduct(const UPID& upid)
{
    scanSingleRecord([&] { return productInfoDB->findProductInfo(upid); });
}

void ProductDB::scanSingleProduct(std::uint32_t productNumber)
{
    scanSingleRecord([&] { return productInfoDB->findProductInfoBySnpid(productNumber); });
}

void ProductDB::insertProduct(Product* product)
{
    if (!product)
        return;
    log("adding product to db (id=" + product->record->UPID.toString() + "): " + product->record->InternalName, 6);
    // Done before storing: the display name is an index key, and as long as the newcomer is in no
    // index its name can be changed freely.
    resolveNamingConflict(product);
    if (product->record->Type == 32 && isLegacyBundleName(product->record->Name))
        product->legacyBundle = true;
    // On false the product has been destroyed and must not be touched again.
    if (!storeProduct(product))
        return;
    // The library made here passes through insertProduct itself, so the two functions call each
    // other. A record with AuthAppID 0 or without a named declaration ends the chain.
    addFactoryLibraryProduct(product);
}

// Stores a product without the other steps of insertProduct: no naming conflict is resolved and no
// factory library is added. The product passes to the store and may be destroyed by the call, so
// callers look it up again afterwards.
void ProductDB::detectInstallationChange(Product* product)
{
    if (product)
        storeProduct(product);
}

// Takes the product over: it is either owned by the container on return (true) or destroyed
// (false). On the way installationChange is set by comparing the product's version with the one
// the engine database remembers: 0 for a bundle member, 1 for no newer version, 2 for no
// remembered version, 3 for a newer one.
bool ProductDB::storeProduct(Product* product)
{
    const ProductInfo& record = *product->record;
    const std::string upidText = record.UPID.toString();
    if (products.get<ByUpid>().count(record.UPID) != 0) {
        // A factory-library declaration may carry the UPID of a product with a record of its own:
        // the stored product stays, the newcomer is dropped before anything can refer to it.
        log("Product with UPID " + upidText + " already in db: " + record.InternalName, 1);
        destroyUnstored(product);
        return false;
    }

    // Types 4 and 0 are judged by their content version, all others by the version of target 1.
    const VersionNumber current = (record.Type == 4 || record.Type == 0) ? product->contentVersion : product->getInstalledVersion(1);
    std::string message;
    VersionNumber stored;
    if (product->installState == Product::BundleMember) {
        product->installationChange = 0;
        message = "Product is part of a bundle but is not installed (id=" + upidText + " v." + versionText(VersionNumber()) + " -> v." + versionText(current) + "): ";
    } else if (!engineDB || engineDB->getInstalledVersion(record.UPID, stored) != 0) {
        // Also the result without an engine database: every product that is not a bundle member
        // then counts as new.
        product->installationChange = 2;
        message = "Product is a new installation (id=" + upidText + " v" + versionText(current) + "): ";
    } else if (current > stored) {
        product->installationChange = 3;
        message = "Product was updated (id=" + upidText + " v." + versionText(stored) + " -> v." + versionText(current) + "): ";
    } else {
        // An older version ends here too: with 2.1 remembered, 2.2 is an update (3), while both
        // 2.1 and 2.0 count as already installed (1).
        product->installationChange = 1;
        message = "Product was already installed (id=" + upidText + " v." + versionText(current) + "): ";
    }
    log(message + record.InternalName, 6);

    // From here the container owns the product. The packed UPID table and the other indexes must
    // follow at once, as findProduct and findProductByNumber read those and not the container.
    products.insert(ProductRef(product));
    m_byUpidTable.put(record.UPID, product);
    storeChanged();
    indexProduct(product);
    return true;
}

// Files the product under its numbers and host application id, and notes per product what was
// used. unindexProduct goes by those notes, because a record can be replaced in place and then no
// longer tells where its product was filed.
void ProductDB::indexProduct(Product* product)
{
    const ProductInfo& record = *product->record;
    // A library record carries its parent's number. Left out here, it cannot be returned by
    // findProductByNumber in place of the parent.
    if (!record.isFactoryLibraryDummy) {
        std::vector<std::uint32_t>& numbers = m_indexedNumbers[product];
        for (std::uint32_t number : record.SNPIDs) {
            m_byNumber[number].emplace(record.UPID, product);
            numbers.push_back(number);
        }
    }
    // Products with AuthAppID 0 are filed as well, all under 0; getInstalledAuthApp refuses that
    // id for this reason.
    m_byAuthApp[record.AuthAppID].emplace(record.UPID, product);
    m_indexedAuthApp[product] = record.AuthAppID;
    if (record.HostMode == 1)
        hostProducts.insert(product);
    if (record.isBundle())
        bundleProducts.insert(product);
}

// Called by the product-info database after it has changed a record in place. The product object
// stays the same; only the places it is filed under are renewed. A changed UPID takes the longer
// way through recordRekeyed.
void ProductDB::recordReplaced(ProductInfo& record, const UPID& previous)
{
    if (previous != record.UPID)
        return recordRekeyed(record, previous);
    auto& byUpid = products.get<ByUpid>();
    // The record's address is compared too: a product stored under the same UPID but built from
    // another record is not concerned.
    const auto found = byUpid.find(record.UPID);
    if (found == byUpid.end() || (*found)->record != &record)
        return;
    // The empty modify below makes the container read the product's keys again, so a display name
    // changed along with the record moves it to its new place in the name order.
    Product* product = found->get();
    // The UPID stayed (records are merged by it), so re-keying cannot collide in the UPID index.
    byUpid.modify(found, [](ProductRef&) {});
    m_byUpidTable.put(record.UPID, product);
    storeChanged();
    // Takes the product out by its old numbers and host application id, then files it by those the
    // record holds now.
    unindexProduct(product);
    indexProduct(product);
}

void ProductDB::recordRekeyed(ProductInfo& record, const UPID& previous)
{
    // The packed table is asked directly, as it still files the product under the old id.
    // findProduct would refuse it, because the record already carries the new one.
    Product* product = m_byUpidTable.find(previous);
    if (!product || product->record != &record)
        return;
    // The UPID index cannot be searched for a key changed behind its back: the product's entry is
    // reached by its name, taken out (unlinking compares no keys) and put back under its new id.
    auto& byName = products.get<ByName>();
    // Several products may share a display name. lower_bound gives the first of them, and the loop
    // steps on until it meets this very product.
    auto entry = byName.lower_bound(product->getDisplayName());
    while (entry != byName.end() && entry->get() != product)
        ++entry;
    if (entry == byName.end())
        return;
    // Keeps the product alive while it is in no index; without it, erasing the entry would destroy
    // the product that the next steps still use.
    ProductRef kept = *entry;
    byName.erase(entry);
    m_byUpidTable.remove(previous);
    // The old id is passed on purpose: the inner tables are keyed by it, and the record no longer
    // holds it.
    unindexProduct(product, previous);
    storeChanged();
    // A refused insert leaves the product without an owner in the container, so the other products
    // must drop their pointers to it before kept goes out of scope.
    if (!products.insert(kept).second) {
        // Another product already goes by the real id: the made-up one cannot stand beside it.
        log("Product with UPID " + record.UPID.toString() + " already in db: " + record.InternalName, 1);
        forgetProduct(product);
        return;
    }
    m_byUpidTable.put(record.UPID, product);
    indexProduct(product);
}

// Disposes of a product that never entered the container. The record pointer is read first and the
// record is released last; it goes back to the pool only if this store allocated it, as all other
// records belong to the product-info database.
void ProductDB::destroyUnstored(Product* product)
{
    ProductInfo* record = product->record;
    delete product;
    if (m_libraryRecords.erase(record) != 0)
        productInfoDB->pool().release(record);
}

// Settles which of two products with the same display name switches to its internal name. The one
// with the higher namingKind does; with equal kinds other than 0, the one with the lower record
// Value does, and on equal Values the newcomer. For example, kinds 2 and 2 with Value 10 for the
// newcomer and 5 for the stored one raise the stored kind to 3, so the stored product is renamed.
// If both kinds are 0, neither name changes.
void ProductDB::resolveNamingConflict(Product* product)
{
    if (!product)
        return;
    const std::string name = product->getDisplayName();
    auto& byName = products.get<ByName>();
    auto found = byName.find(name);
    if (found == byName.end() || found->get() == product)
        return;
    Product* other = found->get();
    log("Naming conflict: " + name, 6);
    int own = product->namingKind();
    int theirs = other->namingKind();
    if (own == theirs && own != 0) {
        if (product->record->Value > other->record->Value)
            ++theirs;
        else
            ++own;
    }
    // The newcomer is in no index yet, so its flag can be set directly, unlike the stored
    // product's below.
    if (own > theirs) {
        product->useInternalName = true;
        log("Setting display name for new product: " + product->getDisplayName(), 7);
    } else if (own < theirs) {
        // The name is part of the index key: change it through the index so the product moves.
        byName.modify(found, [](ProductRef& stored) { stored->useInternalName = true; });
        storeChanged();
        log("Setting display name for existing product: " + other->getDisplayName(), 7);
    } else {
        log("No internal names given for conflicting products", 1);
    }
}

// Adds the library that a product's record declares for its content version, as a product of its
// own with a record made here. The parent must have an AuthAppID, a content folder and a content
// version, and must not be NotInstalled; otherwise, or when the declaration has no name, nothing
// is added.
void ProductDB::addFactoryLibraryProduct(Product* parent)
{
    const ProductInfo& parentRecord = *parent->record;
    if (parentRecord.AuthAppID == 0 || parent->contentDir.empty() || parent->contentVersion.isNull() || parent->installState == Product::NotInstalled)
        return;
    const FactoryLibraryDeclaration& declaration = parentRecord.declarationFor(parent->contentVersion);
    if (declaration.name.empty())
        return;
    log("[FactoryLibrary] Creating FL dummy product \"" + declaration.name + "\" for \"" + parent->getDisplayName() + "\"", 6);

    // Entering the record in m_libraryRecords makes the store responsible for it. Every way out
    // from here on must pass the product to insertProduct or to destroyUnstored, which also
    // release the record where needed.
    ProductInfo* record = productInfoDB->pool().allocate();
    m_libraryRecords.insert(record);
    record->UPID = UPID::random();
    record->upidInvalid = true;
    record->isFactoryLibraryDummy = true;
    // The library shares its parent's registry key path.
    record->RegKey.resolvedValue = parent->registryKeyPath;
    record->RegKey.hasResolvedValue = true;
    record->Type = 4;
    record->Name = declaration.name;
    record->InternalName = declaration.name;
    const std::uint32_t parentNumber = productIdOf(parentRecord).snpid;
    if (parentNumber != 0)
        record->SNPIDs.insert(parentNumber);
    record->UPID = declaration.upid;
    record->upidInvalid = false;
    record->parentUpid = parentRecord.UPID;
    // The default is family 5 with a default version range. A relevance table in the declaration
    // replaces this entry altogether and is not merged with it.
    RelevantApplication application;
    application.family = 5;
    record->Relevance.add(VersionRange(), application);
    if (!declaration.relevance.empty())
        record->Relevance = declaration.relevance;

    Product* library = makeProduct(record);
    // The true argument skips the registry: the library's folders are set in memory only.
    library->setInstallDir(1, parent->contentDir, true);
    library->setContentVersion(parent->contentVersion);

    std::string folder = parent->contentDir;
    // In Registry mode the declared directory is the name of a value under the parent's key, and
    // that value holds the rest of the path. A missing or empty value means there is no library.
    // In the other mode the text is the path itself, with ':' between its parts.
    if (declaration.directoryMode == FactoryLibraryDeclaration::Registry) {
        std::string value;
        if (!parent->readRegistryString(declaration.directory, value) || value.empty()) {
            destroyUnstored(library);
            return;
        }
        folder += value;
    } else {
        std::string directory = declaration.directory;
        for (char& c : directory) {
            if (c == ':')
                c = '\\';
        }
        folder += directory;
    }
    // Joining can double a separator: "C:\Lib\" and ":Kits:One" give "C:\Lib\\Kits\One", which
    // becomes "C:\Lib\Kits\One". One character of the first pair found is removed.
    const std::size_t doubled = folder.find("\\\\");
    if (doubled != std::string::npos)
        folder.erase(doubled, 1);
    library->setContentDir(folder, true);
    log("[FactoryLibrary] Content directory for \"" + library->getDisplayName() + "\": \"" + library->contentDir + "\" - Version: " + versionText(library->contentVersion),
        6);
    library->setInstalledVersion(1, parent->contentVersion);
    // This state counts as installed only where isInstalled is asked with true. The library is
    // therefore listed among installed products, but applySupersessions does not let it supersede
    // others.
    library->installState = Product::FactoryLibrary;
    log("[FactoryLibrary] Product type for \"" + library->getDisplayName() + "\": " + std::to_string(record->Type) + " - Parent product (\"" + parent->getDisplayName() + "\"): " + std::to_string(parentRecord.Type),
        6);
    library->addVisibility(6);
    // The last step, because insertProduct may destroy the library if its UPID is already stored.
    insertProduct(library);
}

// Links the members of all bundles first and decides the bundles' states afterwards. One installed
// member is enough for Installed, and a legacy bundle needs none; any other bundle becomes
// NotInstalled, for the scan's purge to remove.
void ProductDB::assignBundleMembers()
{
    log("ProductDB::assignBundleMembers", 5);
    for (Product* bundle : bundleProducts) {
        const BundleMemberTable table = bundle->record->Members;
        assignBundleMembers(bundle, table);
    }
    for (Product* bundle : bundleProducts) {
        if (bundle->countInstalledMembers() > 0 || bundle->legacyBundle) {
            bundle->installState = Product::Installed;
        } else {
            log("No bundle members detected for " + bundle->record->InternalName, 7);
            bundle->installState = Product::NotInstalled;
        }
    }
}

void ProductDB::assignBundleMembers(Product* bundle, const BundleMemberTable& table)
{
    log("ProductDB::assignBundleMembers: " + bundle->getDisplayName(), 5);
    for (const BundleMember& entry : table.entries()) {
        if (!entry.memberText.empty())
            assignBundleMember(bundle, entry);
    }
}

void ProductDB::assignBundleMember(Product* bundle, const BundleMember& entry)
{
    log("ProductDB::assignBundleMember: " + entry.memberText, 5);
    // Goes through the number index, so a member counts only if it is stored at this point, and a
    // factory library is not found by its parent's number.
    Product* member = findProductByNumber(ZEL::PA::snpidFromText(entry.memberText));
    // A bundle that names itself would become its own member.
    if (!member || member == bundle)
        return;
    log("assigning member to bundle: " + member->getDisplayName(), 7);
    bundle->addMember(member);
}

// Collects what each installed product supersedes, then has every product hide its own collection
// in a second pass. A factory library declares nothing here but can be superseded by others.
void ProductDB::applySupersessions()
{
    for (const ProductRef& product : products.get<ByUpid>()) {
        if (!product->isInstalled(false))
            continue;
        const SupportsSupersession::Declarations declarations = product->getSupersessions();
        if (declarations.empty())
            continue;
        const VersionNumber own = product->getInstalledVersion(4096);
        for (const SupersessionDeclaration& declaration : declarations) {
            Product* other = findProduct(declaration.upid);
            // A declaration may name a product that is not stored, or the declaring product
            // itself, which must not end up superseding itself.
            if (!other || other == product.get())
                continue;
            if (product->supersedes(declaration.upid, own, other->getInstalledVersion(4096)))
                product->addSupersededProduct(other);
        }
    }
    for (const ProductRef& product : products.get<ByUpid>())
        product->hideSupersededProducts();
}

// Removes a stored product and destroys it. Null, and a product that is not the very object stored
// under its UPID, are left alone, so callers may pass the result of findProduct unchecked.
void ProductDB::eraseProduct(Product* product)
{
    if (!product)
        return;
    auto& byUpid = products.get<ByUpid>();
    auto found = byUpid.find(product->record->UPID);
    if (found == byUpid.end() || found->get() != product)
        return;
    bundleProducts.erase(product);
    hostProducts.erase(product);
    forgetProduct(product);
    // Read while the product still exists: erasing it from the container destroys it, and a
    // library record can be released only after that.
    ProductInfo* record = product->record;
    m_byUpidTable.remove(product->record->UPID);
    byUpid.erase(found); // destroys the product
    storeChanged();
    if (m_libraryRecords.erase(record) != 0)
        productInfoDB->pool().release(record);
}

// Drops every reference the remaining products and the number index hold to a product about to
// be destroyed, so nothing can reach it afterwards.
void ProductDB::forgetProduct(Product* product)
{
    unindexProduct(product);
    // Products do not know who points to them, so every stored product is visited.
    for (const ProductRef& other : products) {
        other->members.erase(product);
        other->supersededProducts.erase(product);
        if (other->bundleParent == product)
            other->bundleParent = nullptr;
    }
}

// By the numbers and id the product was indexed under: its record may name others by now.
void ProductDB::unindexProduct(Product* product)
{
    unindexProduct(product, product->record->UPID);
}

// The number and host-application indexes file a product under its UPID: upid is the one it was
// filed under.
void ProductDB::unindexProduct(Product* product, const UPID& upid)
{
    hostProducts.erase(product);
    bundleProducts.erase(product);
    auto indexed = m_indexedNumbers.find(product);
    // Factory libraries have no note here, as indexProduct does not file them by number.
    if (indexed != m_indexedNumbers.end()) {
        for (std::uint32_t number : indexed->second) {
            auto entry = m_byNumber.find(number);
            if (entry == m_byNumber.end())
                continue;
            entry->second.erase(upid);
            // An emptied inner table is removed, so a number stays in the index only while some
            // product is filed under it.
            if (entry->second.empty())
                m_byNumber.erase(entry);
        }
        m_indexedNumbers.erase(indexed);
    }
    auto indexedApp = m_indexedAuthApp.find(product);
    if (indexedApp != m_indexedAuthApp.end()) {
        auto sameApp = m_byAuthApp.find(indexedApp->second);
        if (sameApp != m_byAuthApp.end()) {
            sameApp->second.erase(upid);
            if (sameApp->second.empty())
                m_byAuthApp.erase(sameApp);
        }
        m_indexedAuthApp.erase(indexedApp);
    }
}

// ---------------------------------------------------------------------------------------------
// Lookups and edits

Product* ProductDB::findProduct(const UPID& upid) const
{
    // Never a product of another id, as the UPID index's own answer: the product-info database
    // may give a stored record its real id in place, without telling the store.
    Product* product = m_byUpidTable.find(upid);
    return product && product->record->UPID == upid ? product : nullptr;
}

Product* ProductDB::findProductByNumber(std::uint32_t productNumber) const
{
    auto found = m_byNumber.find(productNumber);
    if (found == m_byNumber.end() || found->second.empty())
        return nullptr;
    // Several products can carry the same number, one per UPID; the answer is the first in the
    // inner table's order.
    return found->second.begin()->second;
}

// The caller owns the result until it passes it to insertProduct or storeProduct, or destroys it.
Product* ProductDB::makeProduct(ProductInfo* record) const
{
    auto* product = new Product(record);
    product->setRegistryBase(registryBase);
    return product;
}

Product* ProductDB::createProductWithState(ProductInfo* record, std::int32_t state)
{
    if (!record)
        return nullptr;
    Product* product = makeProduct(record);
    product->installState = state;
    insertProduct(product);
    // insertProduct may have destroyed the product. The pointer is therefore only compared with
    // what is stored now, not followed; null means that the UPID was already taken by another
    // product.
    return findProduct(record->UPID) == product ? product : nullptr;
}

// Gives the stored product, or stores a new one for a known record without asking for a scan of
// it. Null means that the number is unknown or the UPID belongs to another stored product.
Product* ProductDB::getOrCreateProduct(const ProductIdRecord& id)
{
    if (Product* product = findProductBySnpid(id))
        return product;
    log("Product was not detected - creating new", 6);
    ProductInfo* record = productInfoDB->findProductInfoBySnpid(id.snpid);
    if (!record) {
        log("Product not known!", 1);
        return nullptr;
    }
    Product* product = makeProduct(record);
    detectInstallationChange(product);
    return findProduct(record->UPID) == product ? product : nullptr;
}

Product* ProductDB::createProduct(const ProductIdRecord& id)
{
    log("ProductDB::createProduct", 6);
    if (Product* product = findProductBySnpid(id))
        return product;
    log("Product is not yet detected - creating new", 6);
    ProductInfo* record = productInfoDB->findProductInfoBySnpid(id.snpid);
    if (!record) {
        log("Product to create is not known!", 1);
        return nullptr;
    }
    // A product that is not a bundle is stored as BundleMember, a state the purge of the next full
    // scan removes unless the scan changes it.
    if (!record->isBundle())
        return createProductWithState(record, Product::BundleMember);
    // A bundle is created only if at least one of its members is stored already. A nested record's
    // number takes precedence over the entry's text.
    for (const BundleMember& entry : record->Members.entries()) {
        const std::uint32_t number = entry.nested ? entry.nested->snpid : ZEL::PA::snpidFromText(entry.memberText);
        if (findProductByNumber(number))
            return createProductWithState(record, Product::BundleMember);
    }
    log("No member of bundle to creaate found!", 1);
    return nullptr;
}

// Makes sure a product is stored for the UPID, as NotInstalled if it was absent. Such a product
// lasts until the next full scan, which drops it unless it turns out to be installed.
ZEL::PA::eError ProductDB::ensureProduct(const UPID& upid)
{
    if (findProduct(upid))
        return ZEL::PA::ERROR_NO_ERROR;
    ProductInfo* record = productInfoDB->findProductInfo(upid);
    if (!record)
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    return createProductWithState(record, Product::NotInstalled) ? ZEL::PA::ERROR_NO_ERROR : ZEL::PA::ERROR_UNKNOWN;
}

ZEL::PA::eError ProductDB::removeProduct(const ProductIdRecord& id)
{
    log("ProductDB::removeProduct: " + std::to_string(id.snpid), 5);
    if (id.snpid == 0)
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    for (const ProductRef& product : products.get<ByUpid>()) {
        if (product->record->SNPIDs.count(id.snpid) != 0) {
            // The loop must end here: erasing the product invalidates the iterator it stands on.
            eraseProduct(product.get());
            return ZEL::PA::ERROR_NO_ERROR;
        }
    }
    return ZEL::PA::ERROR_INVALID_ARGUMENT;
}

ZEL::PA::eError ProductDB::addProduct(const std::uint32_t* expectedNumber, const ZEL::GP::Path& location, Product*& out)
{
    log("ProductDB::addProduct: " + location.fullText, 5);
    ProductInfo* record = nullptr;
    VersionNumber version;
    // Without an expected number, 0 is passed, which accepts whatever product the location holds.
    if (checkProductLocationImpl(expectedNumber ? *expectedNumber : 0, location, record, version) != 0)
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    Product* product = makeProduct(record);
    // Registered before the stored product is touched, so a failure leaves the store as it was.
    const ZEL::PA::eError result = product->registerContentLibrary(location.fullText, version);
    if (result != ZEL::PA::ERROR_NO_ERROR) {
        delete product;
        return result;
    }
    // The result is ignored on purpose: a record without a number, or one not stored yet, is
    // refused here, and neither is an error when adding.
    removeProduct(productIdOf(*record));
    // The library was just registered at this location: it replaces the stored product of its
    // UPID too, which a record without a product number would otherwise keep.
    eraseProduct(findProduct(record->UPID));
    detectInstallationChange(product);
    // Looked up again because the store has taken the product over.
    out = findProduct(record->UPID);
    return ZEL::PA::ERROR_NO_ERROR;
}

int ProductDB::checkProductLocation(const UPID& expected, const ZEL::GP::Path& location)
{
    ProductInfo* record = nullptr;
    VersionNumber version;
    return checkProductLocationImpl(expected, location, record, version);
}

int ProductDB::checkProductLocation(std::uint32_t expectedNumber, const ZEL::GP::Path& location)
{
    ProductInfo* record = nullptr;
    VersionNumber version;
    return checkProductLocationImpl(expectedNumber, location, record, version);
}

int ProductDB::checkProductLocationImpl(const UPID& expected, const ZEL::GP::Path& location, ProductInfo*& record,
    VersionNumber& version)
{
    return matchLocation(
        location, [&](const ProductInfo& read) { return read.UPID == expected; }, record, version);
}

int ProductDB::checkProductLocationImpl(std::uint32_t expectedNumber, const ZEL::GP::Path& location, ProductInfo*& record,
    VersionNumber& version)
{
    // An expected number of 0 matches every product.
    return matchLocation(
        location, [&](const ProductInfo& read) { return expectedNumber == 0 || expectedNumber == productIdOf(read).snpid; },
        record, version);
}

// Reads the product info at a location and tests it: 2 means nothing could be read, 1 that another
// product is there, 0 a match. The record and version are handed out only on 0. A mere check is
// not free of effects, since reading a monolith with its own product info also has the engine scan
// it.
int ProductDB::matchLocation(const ZEL::GP::Path& location, const std::function<bool(const ProductInfo&)>& expected,
    ProductInfo*& record, VersionNumber& version)
{
    VersionNumber found;
    ProductInfo* read = readLocation(location, found);
    if (!read)
        return 2;
    if (!expected(*read))
        return 1;
    record = read;
    version = found;
    return 0;
}

ProductInfo* ProductDB::readLocation(const ZEL::GP::Path& location, VersionNumber& version)
{
    log("ProductDB::checkProductLocationImpl: " + location.fullText, 5);
    // Only a file on a named drive is accepted; a folder or a path without a drive is turned away
    // before anything is opened.
    if (location.kind != ZEL::GP::Path::File || location.drive.empty()) {
        log("Invalid monolith-file name: " + location.fullText, 1);
        return nullptr;
    }
    return readMonolithProductInfo(location, version);
}

// Tries the product info inside the file first. If there is none, or its XML yields no record, the
// product is identified by the file name among the records already known.
ProductInfo* ProductDB::readMonolithProductInfo(const ZEL::GP::Path& location, VersionNumber& version)
{
    zelxml::Document document;
    VersionNumber found;
    if (productInfoDB->readMonolithInfo(location, document, found)) {
        ZEL::GP::FileInformation information;
        // If the file's details cannot be read, the time is a default ptime, which Boost treats as
        // not a date.
        const boost::posix_time::ptime modified = location.fileInfo(information) ? information.modified : boost::posix_time::ptime();
        ProductInfo* record = nullptr;
        if (productInfoDB->readProductInfoXml(document, modified, &record, true, true) && record) {
            productInfoDB->engine().scanMonolith(location);
            version = found;
            return record;
        }
    }
    ProductInfo* record = nullptr;
    if (!findLibraryProductInfo(location, record))
        return nullptr;
    // A file name tells no version, so a library found this way gets a fixed one, which addProduct
    // then registers.
    version = VersionNumber::fromString("1.0.0.0");
    return record;
}

bool ProductDB::findLibraryProductInfo(const ZEL::GP::Path& location, ProductInfo*& record) const
{
    const std::string fileName = location.getName(true);
    const std::string extension = extensionOf(fileName);
    if (extension == "qwz") {
        // "Strings_info.qwz" gives the library name "Strings". A name with nothing before
        // "_info.qwz" is refused.
        const std::size_t at = fileName.rfind("_info.qwz");
        if (at == std::string::npos || at == 0)
            return false;
        const std::string library = fileName.substr(0, at);
        const std::vector<ProductInfo*> records = productInfoDB->recordsByUpid();
        // All records are searched by registry key before any is searched by name, so a match by
        // key wins even if a record earlier in the list has the name.
        for (ProductInfo* candidate : records) {
            if (candidate->RegKey.hasResolvedValue && candidate->RegKey.resolvedValue == library) {
                record = candidate;
                return true;
            }
        }
        for (ProductInfo* candidate : records) {
            if (candidate->Name == library) {
                record = candidate;
                return true;
            }
        }
        log("No product info for library: " + library, 7);
        return false;
    }
    if (extension == "zpl") {
        // Here the whole file name, extension included, is the key. A row with number 0 counts as
        // unknown.
        const auto& byName = legacyLibraryFiles().left;
        const auto found = byName.find(fileName);
        if (found == byName.end() || found->second == 0)
            return false;
        if (ProductInfo* candidate = productInfoDB->findProductInfoBySnpid(found->second)) {
            record = candidate;
            return true;
        }
        log("No product info for library: " + ZEL::PA::snpidText(found->second), 7);
        return false;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Queries

void ProductDB::getRelevantProducts(std::uint32_t family, const VersionNumber& version, std::vector<UPID>& out,
    bool includeSuperseded) const
{
    log("ProductDB::getRelevantProducts", 5);
    out.clear();
    const std::vector<NameOrderEntry>& order = nameOrder();
    // Must come after nameOrder(), which may refill this vector and move its storage; a pointer
    // taken earlier could dangle.
    const std::uint32_t* families = m_relevantFamilies.data();
    for (const NameOrderEntry& entry : order) {
        if (!entry.installed || (entry.superseded && !includeSuperseded))
            continue;
        // Family 11 is the older product-management tool: every type is asked, and it stands for
        // one product only.
        if (family == 11) {
            if (entry.family11)
                out.push_back(entry.upid);
            continue;
        }
        if (entry.type != 4 && entry.type != 0)
            continue;
        // The entry's slice of the shared vectors: a first index of 5 and a count of 2 read
        // elements 5 and 6. The break keeps a product from being listed twice when several of its
        // ranges match.
        const std::uint32_t end = entry.firstApplication + entry.applicationCount;
        for (std::uint32_t i = entry.firstApplication; i != end; ++i)
            if (families[i] == family && m_relevantRanges[i].contains(version)) {
                out.push_back(entry.upid);
                break;
            }
    }
}

// Gives each product of the application at most once, with the first of targets 4, 2 and 16 whose
// version is set and in range. With a minimum of 5.0, a product with 4.9 for target 4 and 5.1 for
// target 2 is reported with target 2.
void ProductDB::collectInstalledAuthApps(std::uint32_t authAppId, const VersionRange& range,
    std::vector<std::pair<Product*, std::int32_t>>& out) const
{
    const auto sameApp = m_byAuthApp.find(authAppId);
    if (sameApp == m_byAuthApp.end())
        return;
    for (const auto& [upid, product] : sameApp->second) {
        for (std::int32_t target : {4, 2, 16}) {
            const VersionNumber version = product->getInstalledVersion(target);
            if (!version.isNull() && range.contains(version)) {
                out.emplace_back(product, target);
                break;
            }
        }
    }
}

Product* ProductDB::getInstalledAuthApp(std::uint32_t authAppId, const VersionNumber& minimum) const
{
    if (authAppId == 0)
        return nullptr;
    VersionRange range;
    range.min = minimum;
    std::vector<std::pair<Product*, std::int32_t>> found;
    collectInstalledAuthApps(authAppId, range, found);
    Product* best = nullptr;
    VersionNumber bestVersion;
    for (const auto& [product, target] : found) {
        const VersionNumber version = product->getInstalledVersion(target);
        // Every collected version is set, so the first one beats the null start value. Between
        // equal versions the earlier product stays.
        if (version > bestVersion) {
            best = product;
            bestVersion = version;
        }
    }
    return best;
}

void ProductDB::getInstalledAuthApps(std::uint32_t authAppId, const VersionNumber& minimum, std::vector<UPID>& out) const
{
    log("ProductDB::getInstalledAuthApps", 5);
    out.clear();
    VersionRange range;
    range.min = minimum;
    std::vector<std::pair<Product*, std::int32_t>> found;
    collectInstalledAuthApps(authAppId, range, found);
    for (const auto& entry : found)
        out.push_back(entry.first->record->UPID);
}

ZEL::PA::eError ProductDB::getInstalledAuthAppsForProduct(const UPID& upid, std::vector<UPID>& out) const
{
    log("ProductDB::getInstalledAuthAppsForProduct", 5);
    out.clear();
    const Product* product = findProduct(upid);
    std::vector<std::uint32_t> families;
    if (!product || (product->record->Type != 0 && product->record->Type != 4) || !product->relevanceFamilies(families))
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    for (std::uint32_t family : families) {
        // Relevance families and AuthAppIDs are the same numbers, so a family leads straight to
        // its applications.
        std::vector<std::pair<Product*, std::int32_t>> found;
        collectInstalledAuthApps(family, VersionRange(), found);
        for (const auto& [application, target] : found) {
            // The version tested is that of the target chosen by the collecting step, so the
            // product must be relevant for exactly that installation.
            if (product->isRelevantFor(family, application->getInstalledVersion(target)))
                out.push_back(application->record->UPID);
        }
    }
    return ZEL::PA::ERROR_NO_ERROR;
}

ZEL::PA::eError ProductDB::getInstalledProducts(std::vector<Product*>& out) const
{
    out.clear();
    for (const ProductRef& product : products.get<ByUpid>()) {
        if (product->isInstalled(true))
            out.push_back(product.get());
    }
    return ZEL::PA::ERROR_NO_ERROR;
}

std::size_t ProductDB::getNumInstalledProducts(bool includeSuperseded) const
{
    std::size_t count = 0;
    for (const NameOrderEntry& entry : nameOrder())
        count += entry.installed && (includeSuperseded || !entry.superseded);
    return count;
}

std::vector<Product*> ProductDB::productsByName() const
{
    std::vector<Product*> out;
    out.reserve(products.size());
    for (const NameOrderEntry& entry : nameOrder())
        out.push_back(entry.product);
    return out;
}

const std::vector<ProductDB::NameOrderEntry>& ProductDB::nameOrder() const
{
    // Refreshes the list in two degrees. If the order is stale, everything is built anew; if only
    // a revision counter moved, the order stands and just the facts are taken again. The returned
    // reference shows the state of this call, and a later call may rewrite the list behind it.
    if (m_nameOrderStale) {
        m_nameOrder.clear();
        m_nameOrder.reserve(products.size());
        // The UPID and type are copied only here, not in takeProductFacts, so a change of either
        // in a record needs the order marked stale.
        for (const ProductRef& product : products.get<ByName>())
            m_nameOrder.push_back({product.get(), product->record->UPID, product->record->Type, 0, 0, false, false, false});
        m_nameOrderStale = false;
        takeProductFacts();
    } else if (m_factsStateRevision != productStateRevision() || m_factsTableRevision != RelevanceTable::latestRevision()) {
        takeProductFacts();
    }
    return m_nameOrder;
}

void ProductDB::takeProductFacts() const
{
    // Taken before the facts: nothing read here changes them.
    m_factsStateRevision = productStateRevision();
    m_factsTableRevision = RelevanceTable::latestRevision();
    m_relevantFamilies.clear();
    m_relevantRanges.clear();
    for (NameOrderEntry& entry : m_nameOrder) {
        const Product& product = *entry.product;
        entry.installed = product.isInstalled(true);
        entry.superseded = product.superseded;
        entry.family11 = product.installState == Product::Installed && entry.upid == family11ProductUpid();
        // The applications of all products lie one after another in two parallel vectors. Products
        // with 2, 0 and 3 applications get first index and count (0, 2), (2, 0) and (2, 3).
        entry.firstApplication = static_cast<std::uint32_t>(m_relevantFamilies.size());
        entry.applicationCount = 0;
        // Other types keep an empty slice; getRelevantProducts passes them over by the same test.
        if (entry.type != 4 && entry.type != 0)
            continue;
        for (const RelevantApplication& application : product.ownApplications()) {
            m_relevantFamilies.push_back(application.family);
            m_relevantRanges.push_back(application.range);
        }
        entry.applicationCount = static_cast<std::uint32_t>(m_relevantFamilies.size()) - entry.firstApplication;
    }
}

std::vector<Product*> ProductDB::productsByUpid() const
{
    std::vector<Product*> out;
    for (const ProductRef& product : products.get<ByUpid>())
        out.push_back(product.get());
    return out;
}

} // namespace ZEL::PX3
