#pragma once

#include "productdb/records/ProductInfo.h"

#include <commons/UPID.h>
#include <commons/VersionNumber.h>
#include <engine/EngineError.h>
#include <engine/SupportsLogging.h>
#include <gp/RegistryKey.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ZEL::PX3 {

// The one product that relevance family 11 (the older product-management tool) stands for.
const zel::commons::UPID& family11ProductUpid();
// The maker's web address, absolute and ending in "/" (a build setting).
const std::string& makerWebAddress();

// Counts every change, anywhere in the process, of a product's members that the product store keeps
// packed copies of (its installation state, superseded flag and targets): a copy taken at one count
// still stands while the count stays.
std::uint64_t productStateRevision();
void productStateChanged();

// A product member whose every assignment counts as such a change.
template <typename T>
class CountedMember {
public:
    CountedMember(T value = T())
        : m_value(value) {}
    CountedMember(const CountedMember&) = default;
    CountedMember& operator=(T value)
    {
        m_value = value;
        productStateChanged();
        return *this;
    }
    CountedMember& operator=(const CountedMember& other) { return *this = other.m_value; }
    operator T() const { return m_value; }

private:
    T m_value;
};

// The engine's view of one product on this computer, built from its product-info record: where
// it is installed per binary target, which versions, its content folder and its installation
// state, read from the maker's registry keys and the binaries' version resources.
//
// No lock of its own: the engine serialises scans, queries and writes.
class Product : public SupportsLogging {
public:
    enum InstallState : std::int32_t {
        NotInstalled = 0,
        MaybeIntegratedEngine = 1,
        MaybeBundle = 2,
        Installed = 3,
        BundleMember = 4,
        IntegratedEngine = 5,
        FactoryLibrary = 6,
    };

    struct TargetInstallation {
        zel::commons::VersionNumber version;
        std::string folder; // ends in a backslash when set
    };
    // Target number -> its installation. Read freely; every way of writing it counts as a change
    // of the product (productStateChanged), as the first target's version selects the relevance
    // entry that the store keeps a copy of. A reference taken for writing is used at once.
    class TargetTable {
    public:
        using Map = std::map<std::int32_t, TargetInstallation>;
        using const_iterator = Map::const_iterator;

        bool empty() const { return m_map.empty(); }
        std::size_t size() const { return m_map.size(); }
        const_iterator begin() const { return m_map.begin(); }
        const_iterator end() const { return m_map.end(); }
        const_iterator find(std::int32_t target) const { return m_map.find(target); }
        std::size_t count(std::int32_t target) const { return m_map.count(target); }

        // Made on first use, as the map's own operator.
        TargetInstallation& operator[](std::int32_t target)
        {
            productStateChanged();
            return m_map[target];
        }
        Map& edit()
        {
            productStateChanged();
            return m_map;
        }

    private:
        Map m_map;
    };

    // The record is not owned; the product-info database outlives every product.
    explicit Product(ProductInfo* record);
    ~Product() override;
    Product(const Product&) = delete;
    Product& operator=(const Product&) = delete;

    // Scanning.
    void scanProductInstallation();
    void setRegistryBase(const std::string&) {}
    void scanInstallationInfo(ZEL::GP::RegistryKey& key);
    bool readTargetDir(ZEL::GP::RegistryKey& key, std::int32_t target, const char* valueName);
    void scanInstalledVersions();
    void evaluateInstallationState();
    bool getBinaryVersion(std::int32_t target);
    bool readFileVersion(const std::string& path, zel::commons::VersionNumber& version);
    std::string getBinaryName(std::int32_t target) const;

    // Reading.
    std::string getInstallDir(std::int32_t target) const;
    zel::commons::VersionNumber getInstalledVersion(std::int32_t target) const;
    std::u16string getContentDir() const;
    std::string getDisplayName() const;
    std::string getFlavourName(std::uint32_t productNumber) const;
    int namingKind() const;
    bool isInstalled(bool allowFactoryLibrary) const
    {
        return installState == Installed || (allowFactoryLibrary && installState == FactoryLibrary);
    }
    bool isUpgradeable() const;
    std::string getShopLink() const;
    const ImageSource& getImageSource(int kind) const;
    std::uint32_t getImageId(int kind) const;
    void setImageId(int kind, std::uint32_t id);
    bool getProductSpecificValue(const std::string& name, std::string& out) const;
    bool getProductSpecificNumber(const std::string& name, std::uint32_t& out) const;
    bool readRegistryString(const std::string& name, std::string& out) const;
    bool getNumProductSpecificValues(std::uint32_t& count) const;
    std::string getFactoryLibraryName() const;
    std::string getFactoryLibraryDirectory() const;
    void addVisibility(std::uint32_t value);

    // Relevance and supersession.
    bool isRelevantFor(std::uint32_t family, const zel::commons::VersionNumber& hostVersion) const
    {
        if (!record)
            return false;
        if (family == 11)
            return isTheFamily11Product();
        if (!isContentOrUndefined())
            return false;
        // The kept copy of the entry's first applications, else the entry itself.
        const ResolvedRelevance& resolved = resolvedRelevance();
        const RelevantApplication* application = resolved.copied.data();
        const RelevantApplication* end = application + resolved.count;
        if (resolved.count > resolved.copied.size()) {
            application = resolved.applications->data();
            end = application + resolved.applications->size();
        }
        for (; application != end; ++application)
            if (application->family == family && application->range.contains(hostVersion))
                return true;
        return false;
    }
    bool hasNativeContent(std::uint32_t family, const zel::commons::VersionNumber& hostVersion) const;
    bool hasNativeContentForVersionsFrom(std::uint32_t family, const zel::commons::VersionNumber& version) const;
    bool relevanceFamilies(std::vector<std::uint32_t>& families) const;
    // The record's relevance entry for the product's own version. Kept from the last call while
    // neither the record, its table nor the own version changed: the store copies it for its
    // queries, the engine asks it of one product many times between two changes.
    const RelevanceTable::Applications& ownApplications() const { return *resolvedRelevance().applications; }
    const SupportsSupersession::Declarations& getSupersessions() const;
    bool supersedes(const zel::commons::UPID& upid, const zel::commons::VersionNumber& own,
        const zel::commons::VersionNumber& other) const;
    void addSupersededProduct(Product* product);
    void hideSupersededProducts();

    // Bundles.
    void addMember(Product* member);
    void setBundleParent(Product* bundle);
    std::size_t countInstalledMembers() const;

    // Registry writes.
    ZEL::PA::eError setInstallDir(std::int32_t target, const std::string& folder, bool skipRegistry);
    ZEL::PA::eError setContentDir(const std::string& folder, bool skipRegistry);
    void setInstalledVersion(std::int32_t target, const zel::commons::VersionNumber& version);
    void setContentVersion(const zel::commons::VersionNumber& version) { contentVersion = version; }
    ZEL::PA::eError registerContentLibrary(const std::string& folder, const zel::commons::VersionNumber& version);
    bool openKeysForWriting(bool create, bool user);
    bool writeStringValue(const std::string& name, const std::string& value);
    // A moved folder's value: into the system keys, or the user key for a product found there only.
    bool writeFolderValue(const std::string& name, const std::string& value);

    // Set once: the store's packed copies of the record's facts rely on it.
    ProductInfo* const record;

private:
    struct ResolvedRelevance {
        const ProductInfo* record = nullptr;
        std::uint64_t revision = 0;
        zel::commons::VersionNumber own;
        const RelevanceTable::Applications* applications = nullptr;
        // The entry's first applications, next to the product's state so a query over every
        // product reads them without a visit to the table.
        std::size_t count = 0; // of the entry; the first (at most two) copied
        // The entry chosen is the same for every own version: the table is empty or its first
        // entry is open at both ends. Then a query need not look at the own version.
        bool anyVersion = false;
        std::array<RelevantApplication, 2> copied{};
    };
    // Field by field: the entry chosen depends on nothing else, and a missing version is null.
    static bool sameVersion(const zel::commons::VersionNumber& kept, const zel::commons::VersionNumber* own)
    {
        static const zel::commons::VersionNumber none;
        const zel::commons::VersionNumber& version = own ? *own : none;
        return kept.major == version.major && kept.minor == version.minor && kept.micro == version.micro && kept.build == version.build;
    }
    const ResolvedRelevance& resolvedRelevance() const
    {
        if (m_relevance.applications && m_relevance.record == record && m_relevance.revision == record->Relevance.revision()) {
            if (m_relevance.anyVersion)
                return m_relevance;
            const zel::commons::VersionNumber* own = targets.empty() ? nullptr : &targets.begin()->second.version;
            if (sameVersion(m_relevance.own, own))
                return m_relevance;
        }
        return resolveRelevance();
    }
    const ResolvedRelevance& resolveRelevance() const;
    bool isTheFamily11Product() const;

    // Kept next to the record pointer; the store's packed copies are taken from it.
    mutable ResolvedRelevance m_relevance;

public:
    CountedMember<std::int32_t> installState = NotInstalled;
    CountedMember<bool> superseded = false;
    ZEL::GP::RegistryKey systemKey;
    ZEL::GP::RegistryKey systemWowKey;
    ZEL::GP::RegistryKey userKey;
    bool userKeyWritable = false;
    bool systemKeysWritable = false;
    std::int32_t installationChange = 0;
    bool useInternalName = false;
    bool legacyBundle = false;
    std::string registryKeyPath;
    std::string contentDir;
    TargetTable targets;
    std::set<Product*> members;
    zel::commons::VersionNumber contentVersion;
    std::set<Product*> supersededProducts;
    Product* bundleParent = nullptr;
    std::array<std::uint32_t, 3> imageId{};

private:
    // Folders are kept with a final backslash.
    static std::string withBackslash(std::string folder);
    zel::commons::VersionNumber ownVersion() const;
    bool isType(std::uint32_t type) const { return record && record->Type == type; }
    bool isAppOrPlugin() const { return isType(1) || isType(8); }
    bool isContentOrUndefined() const { return isType(0) || isType(4); }
};

} // namespace ZEL::PX3
