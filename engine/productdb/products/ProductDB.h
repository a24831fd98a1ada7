#pragma once

#include "productdb/infodb/ProductInfoDB.h"
#include "productdb/products/Product.h"
#include "productdb/products/ProductUpidTable.h"
#include "productdb/statedb/EngineDB.h"

#include <commons/UPID.h>
#include <engine/ProgressData.h>
#include <engine/SupportsLogging.h>

#include <boost/multi_index/global_fun.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace ZEL::UIA {
class Picture;
}

namespace ZEL::PX3 {

// The engine's picture of the products present on this computer: one product per installed
// record, with bundles, factory-library content, integrated engines, installation changes and
// supersessions.
//
// No lock of its own: every caller holds the engine's product-database mutex, also while it uses
// a product pointer taken from here. Products stay owned by the store.
class ProductDB : public SupportsLogging, public SupportsNotification {
public:
    using ProgressCallback = std::function<void(const std::string& name, tProgressData* progress)>;
    using ProductRef = std::shared_ptr<Product>;

    ProductDB(std::shared_ptr<ProductInfoDB> productInfoDB, std::shared_ptr<EngineDB> engineDB);
    ~ProductDB() override;
    ProductDB(const ProductDB&) = delete;
    ProductDB& operator=(const ProductDB&) = delete;

    void clear();

    // Scans.
    void scanInstalledProducts(const ProgressCallback& progress);
    bool scanProduct(const ProductInfo& record);
    void scanSingleProduct(const zel::commons::UPID& upid);
    void scanSingleProduct(std::uint32_t productNumber);
    // Both take ownership of the product: it is stored, or destroyed when its UPID is taken.
    void insertProduct(Product* product);
    void detectInstallationChange(Product* product);
    void resolveNamingConflict(Product* product);
    void assignBundleMembers();
    void assignBundleMembers(Product* bundle, const BundleMemberTable& table);
    void assignBundleMember(Product* bundle, const BundleMember& entry);
    void applySupersessions();
    void eraseProduct(Product* product);
    void setRegistryBase(const std::string&) {}
    void setInstallDirOfAllProducts(const std::string&) {}

    // Lookups.
    Product* findProduct(const zel::commons::UPID& upid) const;
    // The first in UPID order holding the number; factory-library products are skipped.
    Product* findProductByNumber(std::uint32_t productNumber) const;
    Product* findProductBySnpid(const ProductIdRecord& id) const { return findProductByNumber(id.snpid); }

    // Making products. makeProduct's product belongs to the caller until it is inserted.
    Product* makeProduct(ProductInfo* record) const;
    // Null when the record's UPID is already stored.
    Product* createProductWithState(ProductInfo* record, std::int32_t state);
    Product* getOrCreateProduct(const ProductIdRecord& id);
    Product* createProduct(const ProductIdRecord& id);
    ZEL::PA::eError ensureProduct(const zel::commons::UPID& upid);
    ZEL::PA::eError removeProduct(const ProductIdRecord& id);

    // The product at a location: the library is registered at the location and the product
    // stored in place of any product of the record's number or UPID; 0 or 12.
    ZEL::PA::eError addProduct(const std::uint32_t* expectedNumber, const ZEL::GP::Path& location, Product*& out);
    // 0 the location holds a product of the expected UPID / number (0 any), 1 another one, 2 none.
    int checkProductLocation(const zel::commons::UPID& expected, const ZEL::GP::Path& location);
    int checkProductLocation(std::uint32_t expectedNumber, const ZEL::GP::Path& location);
    int checkProductLocationImpl(const zel::commons::UPID& expected, const ZEL::GP::Path& location, ProductInfo*& record,
        zel::commons::VersionNumber& version);
    int checkProductLocationImpl(std::uint32_t expectedNumber, const ZEL::GP::Path& location, ProductInfo*& record,
        zel::commons::VersionNumber& version);
    ProductInfo* readMonolithProductInfo(const ZEL::GP::Path& location, zel::commons::VersionNumber& version);
    bool findLibraryProductInfo(const ZEL::GP::Path& location, ProductInfo*& record) const;

    // Queries.
    void getRelevantProducts(std::uint32_t family, const zel::commons::VersionNumber& version, std::vector<zel::commons::UPID>& out,
        bool includeSuperseded) const;
    // Per host application of the id (UPID order), the first of the targets 4, 2, 16 whose
    // installed version lies in the range.
    void collectInstalledAuthApps(std::uint32_t authAppId, const VersionRange& range,
        std::vector<std::pair<Product*, std::int32_t>>& out) const;
    Product* getInstalledAuthApp(std::uint32_t authAppId, const zel::commons::VersionNumber& minimum) const;
    void getInstalledAuthApps(std::uint32_t authAppId, const zel::commons::VersionNumber& minimum,
        std::vector<zel::commons::UPID>& out) const;
    ZEL::PA::eError getInstalledAuthAppsForProduct(const zel::commons::UPID& upid, std::vector<zel::commons::UPID>& out) const;
    ZEL::PA::eError getInstalledProducts(std::vector<Product*>& out) const;
    std::size_t getNumInstalledProducts(bool includeSuperseded) const;

    // Pictures (kinds 0 icon, 1 header, 2 logo). A picture handed out stays in the cache until
    // clear; null when there is none.
    using PictureRef = std::shared_ptr<ZEL::UIA::Picture>;
    PictureRef getProductImage(Product* product, int kind);
    PictureRef findCachedImage(std::uint32_t id) const;
    // The product's own picture, else, for a content product's icon or header, the picture of
    // the application that powers it; the id found is kept on the product.
    PictureRef resolveProductImage(Product* product, int kind);
    // Each answers the cached picture's id, 0 for none.
    std::uint32_t loadImage(const ImageSource& source, int kind);
    // From the "icons" folders below the shared product-info folders (kind 2, then 3), else from
    // a client; decoded once per name. Names that would leave the icons folder are refused.
    std::uint32_t loadImageFile(const std::string& name);
    std::uint32_t loadImageData(const std::vector<std::uint8_t>& bytes);
    // Hands out the process's next image id: 1 first, never 0, never twice.
    static std::uint32_t nextImageId();

    // Views for the engine and tests.
    std::size_t size() const { return products.size(); }
    std::vector<Product*> productsByName() const;
    std::vector<Product*> productsByUpid() const;
    const std::set<Product*>& hosts() const { return hostProducts; }
    const std::set<Product*>& bundles() const { return bundleProducts; }

private:
    // Finds the record, loading the product-info folders (kinds 2, then 3) while it is missing,
    // and scans it when found.
    void scanSingleRecord(const std::function<ProductInfo*()>& findRecord);
    struct ByUpid {};
    struct ByName {};
    struct ByInternalName {};
    static zel::commons::UPID upidOf(const ProductRef& product) { return product->record->UPID; }
    static std::string nameOf(const ProductRef& product) { return product->getDisplayName(); }
    static std::string internalNameOf(const ProductRef& product) { return product->record->InternalName; }
    using Store = boost::multi_index_container<
        ProductRef,
        boost::multi_index::indexed_by<
            boost::multi_index::ordered_unique<boost::multi_index::tag<ByUpid>,
                boost::multi_index::global_fun<const ProductRef&, zel::commons::UPID, &ProductDB::upidOf>>,
            boost::multi_index::ordered_non_unique<boost::multi_index::tag<ByName>,
                boost::multi_index::global_fun<const ProductRef&, std::string, &ProductDB::nameOf>>,
            boost::multi_index::ordered_non_unique<boost::multi_index::tag<ByInternalName>,
                boost::multi_index::global_fun<const ProductRef&, std::string, &ProductDB::internalNameOf>>>>;

    // The record of a container file with a drive part, or null (logged) for anything else.
    ProductInfo* readLocation(const ZEL::GP::Path& location, zel::commons::VersionNumber& version);
    // 2 no record at the location, 1 a record that is not the expected one, else 0 with both handed out.
    int matchLocation(const ZEL::GP::Path& location, const std::function<bool(const ProductInfo&)>& expected, ProductInfo*& record,
        zel::commons::VersionNumber& version);
    // The stored products in display-name order as a plain array, for the queries that visit
    // every product. Rebuilt from the name index on first use after storeChanged(), which every
    // change of the store's members or of their name order calls.
    // Beside each product the facts those queries ask of it, so that they walk this array and
    // the applications below in order and visit no product: its record's type and UPID (records
    // change in place only through the product-info store, which tells recordReplaced(), and a
    // stored record keeps its UPID), its state, and the host applications of its relevance entry.
    // These are taken again on first use after any product's state or targets changed
    // (productStateRevision) or any relevance table did (RelevanceTable::latestRevision).
    struct NameOrderEntry {
        Product* product;
        zel::commons::UPID upid;
        std::uint32_t type;
        // Its relevance entry's applications: m_relevantFamilies / m_relevantRanges from first on.
        std::uint32_t firstApplication;
        std::uint32_t applicationCount;
        bool installed; // state 3 or 6
        bool superseded;
        bool family11; // the one product relevance family 11 stands for, installed
    };
    const std::vector<NameOrderEntry>& nameOrder() const;
    void takeProductFacts() const;
    void storeChanged() { m_nameOrderStale = true; }
    // Stores the product; false (product destroyed) when its UPID is already stored.
    bool storeProduct(Product* product);
    void destroyUnstored(Product* product);
    void addFactoryLibraryProduct(Product* parent);
    void forgetProduct(Product* product);
    // The number, host-application, host and bundle indexes of a stored product, from its record.
    void indexProduct(Product* product);
    void unindexProduct(Product* product);
    void unindexProduct(Product* product, const zel::commons::UPID& upid);
    // A stored record overwritten in place, or given its real UPID in place of a made-up one
    // (previous): its product moves to its new id, name, internal name, numbers and
    // host-application id.
    void recordReplaced(ProductInfo& record, const zel::commons::UPID& previous);
    void recordRekeyed(ProductInfo& record, const zel::commons::UPID& previous);

    std::shared_ptr<ProductInfoDB> productInfoDB;
    std::shared_ptr<EngineDB> engineDB;
    Store products;
    // The stored products by UPID again, for findProduct.
    ProductUpidTable m_byUpidTable;
    std::set<Product*> hostProducts;
    std::set<Product*> bundleProducts;
    std::string registryBase;
    // Product number -> stored products holding it (factory libraries left out), in UPID order.
    std::unordered_map<std::uint32_t, std::map<zel::commons::UPID, Product*>> m_byNumber;
    // Host application id (AuthAppID) -> stored products of that id, in UPID order.
    std::unordered_map<std::uint32_t, std::map<zel::commons::UPID, Product*>> m_byAuthApp;
    // The numbers each product was indexed under, so that erasing finds them again.
    std::unordered_map<Product*, std::vector<std::uint32_t>> m_indexedNumbers;
    // The host application id each product was indexed under: a newer record taken over in place
    // may carry another one.
    std::unordered_map<Product*, std::uint32_t> m_indexedAuthApp;
    // Factory-library records taken from the pool, given back when their product goes.
    std::set<ProductInfo*> m_libraryRecords;
    std::uint64_t m_replacedListener = 0;
    mutable std::vector<NameOrderEntry> m_nameOrder;
    mutable bool m_nameOrderStale = true;
    // The families first, so the relevance query reads a range only for the family asked about.
    mutable std::vector<std::uint32_t> m_relevantFamilies;
    mutable std::vector<VersionRange> m_relevantRanges;
    // The counts the facts were taken at.
    mutable std::uint64_t m_factsStateRevision = 0;
    mutable std::uint64_t m_factsTableRevision = 0;
    std::map<std::string, std::uint32_t> m_imageNames;
    std::map<std::uint32_t, PictureRef> m_imageCache;
};

} // namespace ZEL::PX3
