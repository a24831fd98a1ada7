#pragma once

#include "engine/Operation2.h"
#include "engine/OperationManager.h"

#include <commons/UPID.h>
#include <commons/VersionNumber.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::os {
class FolderEntries;
} // namespace zel::os

namespace ZEL::GP {
class Path;
} // namespace ZEL::GP

namespace ZEL::PX3 {

class EngineDB;
class EngineServices;
class Product;
class ResourceManager;

// What the resource scan needs of one installed product, copied while the product database's
// mutex is held: a product or complete scan started meanwhile destroys the products themselves.
struct ResourceScanProduct {
    zel::commons::UPID upid;
    bool randomUpid = false; // generated, not the record's own
    std::int32_t installationChange = 0;
    std::string contentDir; // ends in a backslash when set
    std::string installDir; // of target 1
    std::string name; // the name the product is shown with
    std::string internalName;
    std::string recordName; // the record's own Name
    zel::commons::VersionNumber version; // content version for content products, else target 1's

    // The copy of a product; the caller holds the product database's mutex.
    static ResourceScanProduct of(const Product& product);
    friend bool operator==(const ResourceScanProduct& a, const ResourceScanProduct& b);
};

// Kind 7: collects the resources of each product from its content folder, its install folder
// and its folder below the maker's common program files, then records the product's version in
// the engine database. Runs on its strand; no pause, resume or abort.
class ProductResourceScan : public Operation2 {
public:
    enum {
        Kind = 7
    };

    // Without the common resource folder the resource cache is emptied and every product is kept;
    // otherwise only products with a UPID of their own that are new or updated.
    ProductResourceScan(std::vector<ResourceScanProduct> products, std::shared_ptr<EngineDB> engineDB,
        std::shared_ptr<ResourceManager> resources, EngineServices& engine);

    const std::vector<ResourceScanProduct>& products() const { return m_products; }

    bool isSameAs(const Operation2& other) const override;
    void onStartImpl() override;
    void pause() override {}
    void resume() override {}
    void onAbort() override {}

    // The scan itself, on the calling thread.
    void perform();

private:
    void scanProducts();
    bool scanSharedFolder(const ResourceScanProduct& product, const ZEL::GP::Path& common,
        zel::os::FolderEntries& commonEntries);

    std::vector<ResourceScanProduct> m_products;
    std::shared_ptr<EngineDB> m_engineDB;
    std::shared_ptr<ResourceManager> m_resources;
    EngineServices& m_engine;
};

class ProductResourceScanDef : public OperationDefinition {
public:
    ProductResourceScanDef(std::vector<ResourceScanProduct> products, std::shared_ptr<EngineDB> engineDB,
        std::shared_ptr<ResourceManager> resources, EngineServices& engine)
        : m_products(std::move(products))
        , m_engineDB(std::move(engineDB))
        , m_resources(std::move(resources))
        , m_engine(engine)
    {
    }
    std::shared_ptr<Operation2> create() const override;

private:
    std::vector<ResourceScanProduct> m_products;
    std::shared_ptr<EngineDB> m_engineDB;
    std::shared_ptr<ResourceManager> m_resources;
    EngineServices& m_engine;
};

} // namespace ZEL::PX3
