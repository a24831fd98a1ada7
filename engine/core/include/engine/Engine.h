#pragma once

#include "engine/EngineApi.h"
#include "engine/Operation.h"
#include "engine/OperationManager.h"
#include "engine/SharedSpinLock.h"
#include "engine/SupportsLogging.h"

#include <productdb/infodb/EngineServices.h>

#include <commons/DownloadID.h>
#include <commons/VersionNumber.h>
#include <gp/Path.h>
#include <gp/RegistryKey.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ZEL::UIA {
class Picture;
}

namespace ZEL::PX3 {

class ProductInfoDB;
class Product;
class EngineDB;
class ProductDB;
class UpdateDB;
class ResourceManager;
class JSONDistDBCategoryCache;
struct ResourceTypeDescriptor;

// What every engine has: the clients that hear its broadcasts and the registry of its running
// operations of the older family, each with the client that started it.
class EngineBase : public SupportsLogging {
public:
    EngineBase() = default;
    ~EngineBase() override;

    virtual ZEL::PA::eError init() { return ZEL::PA::ERROR_NO_ERROR; }
    virtual void deInit() {}
    // 12 for a null client or one already registered.
    virtual ZEL::PA::eError addClient(ZEL::PA::ClientBase* client);
    // 12 for a null client or one not registered.
    virtual ZEL::PA::eError removeClient(ZEL::PA::ClientBase* client);

    // 21 when an operation of that kind runs; else startImpl's result (the operation is destroyed
    // on failure) or 0; with wait, polls every 100 ms and answers the operation's result.
    ZEL::PA::eError startOperation(ZEL::PA::ClientBase* client, std::unique_ptr<Operation> operation,
        std::uint32_t& id, bool wait);
    // An operation's report: forwarded to its client; message 3 ends it (it stays as the retired
    // operation until the next one ends) and then runs onOperationFinished.
    virtual void onOperationMessage(Operation* operation, std::int32_t message, std::int32_t value,
        const ZEL::PA::OperationData& data);
    virtual void onOperationFinished(Operation* operation, std::int32_t result, const ZEL::PA::OperationData& data);
    Operation* findOperationOfKind(std::int32_t kind) const;
    // Kind 0 aborts every operation without waiting; another kind its running operation: 0, or 12
    // when it ended meanwhile; waiting polls every 100 ms until it has finished.
    ZEL::PA::eError abortOperation(std::int32_t kind, bool wait);
    // Takes the operations out of the registry, then aborts, waits for and destroys them outside it.
    ZEL::PA::eError abortAllOperations(bool wait);
    std::size_t runningOperations() const;

protected:
    std::set<ZEL::PA::ClientBase*> m_clients;
    mutable std::mutex m_registryMutex;

private:
    std::map<Operation*, std::pair<std::unique_ptr<Operation>, ZEL::PA::ClientBase*>> m_operations;
    std::unique_ptr<Operation> m_retired;
};

enum EngineState : std::int32_t {
    Uninitialized = 0,
    Initializing = 1,
    Deinitializing = 2,
    Ready = 3
};

// The product engine, one per process. Its settings live in the current user's
// "Software\Velmora\Praxide" ("LogLevel", "LogFile", "Database", "ProxyHost", "ProxyPort").
class Engine : public EngineBase, public OperationManager::Client, public EngineServices {
public:
    static Engine& instance();

    // Brings the engine up: 0, or 1 when the network layer or the task scheduler still runs or the
    // engine is registered with the operation manager already; a failed start is undone.
    ZEL::PA::eError init() override;
    // Takes it down again; nothing but the log line when it is not initialised.
    void deInit() override;

    // A change only from or to Ready; notifies the clients (kind 0) when it changed and `notify`.
    bool setState(EngineState state, bool notify);
    EngineState state() const { return m_state.load(); }
    bool isInitialized() const { return m_initialized.load(); }

    const zel::commons::VersionNumber& version() const { return m_version; }
    // "ZEL Praxide Engine v0.11.16.0 (64bit) Win <major>.<minor>.0.0"
    std::string versionBanner() const;
    // Opens px3.log when "LogLevel" is set and not 0.
    void setupLog();

    ZEL::PA::eError setProxySettings(const std::string& host, std::int32_t port, bool persist);
    ZEL::PA::eError getProxySettings(std::string& host, std::int32_t& port);
    ZEL::PA::eError setDownloadDir(const std::string& folder);
    ZEL::PA::eError getDownloadDir(std::string& folder);

    // Broadcasts to every registered client, in address order, on the calling thread.
    void notifyClients(std::uint32_t kind, const ZEL::PA::NotificationData& data);
    // Asks the clients (kind 7) to fill a picture the engine could not load; true when one did.
    bool notifyNeedImage(ZEL::UIA::Picture* picture, const std::string& imageName) override;

    // The engine's folders and files by kind (0 to 11); false, with the path empty, for other kinds.
    bool getPath(std::int32_t kind, ZEL::GP::Path& path, bool flag = false) override;
    const zel::commons::VersionNumber& engineVersion() const override { return m_version; }
    // The resource manager extracts the container's resources; nothing before init.
    void scanMonolith(const ZEL::GP::Path& container) override;

    // Made by init; empty before it.
    std::shared_ptr<ProductInfoDB> productInfoDB() const { return m_productInfoDB; }
    std::shared_ptr<EngineDB> engineDB() const { return m_engineDB; }
    std::shared_ptr<ProductDB> productDB() const { return m_productDB; }
    std::shared_ptr<ResourceManager> resourceManager() const { return m_resourceManager; }
    // Every use of the product database holds it.
    std::recursive_mutex& productDBMutex() { return m_productDBMutex; }

    // The scans: 0 with the scan's id; 3 not initialised, 13 a product scan before product infos
    // were loaded, 11 while a scan or a product query holds the product lock, 21 while a scan of
    // the kind runs. With wait, the scan's result.
    ZEL::PA::eError startLoadProductInfos(ZEL::PA::ClientBase* client, std::uint32_t& id, bool wait);
    ZEL::PA::eError startLoadProductInfos(ZEL::PA::ClientBase* client, std::uint32_t& id, const std::string& path,
        bool wait);
    ZEL::PA::eError startProductScan(ZEL::PA::ClientBase* client, std::uint32_t& id, ZEL::PA::SNPID number,
        ZEL::PA::eAfterProductScan afterScan, bool wait);
    ZEL::PA::eError startProductScan(ZEL::PA::ClientBase* client, std::uint32_t& id, const zel::commons::UPID& upid,
        ZEL::PA::eAfterProductScan afterScan, bool wait);
    ZEL::PA::eError startCompleteScan(ZEL::PA::ClientBase* client, std::uint32_t& id, bool wait);
    // Collects the resources of the installed products (kind 7, the engine its client): 0 with
    // its id; 3 not initialised, 13 before the first product scan has finished, else the operation
    // manager's answer translated (12, 13, 21, 24 or 1).
    ZEL::PA::eError startResourceScan(std::uint32_t& id);

    // The image, database, dist_database, color and shortname types.
    void registerDefaultResourceTypes();
    // 3 before init, else the resource manager's look-up (0, 18 or 25).
    ZEL::PA::eError getResource(const std::string& type, const std::string& location, const std::string& name,
        std::string& out, bool hierarchical);
    // 3 before init, else 0 or 12 as the resource manager answers.
    ZEL::PA::eError addResourceTypeFromDescriptor(const ResourceTypeDescriptor& descriptor);

    // Product queries. Each answers 3 before init, 7 (getters) before the first product scan has
    // finished, 11 when `wait` is false and a scan holds the product lock, 20 for a UPID without a
    // product; out-arguments keep their content on an error. The product lock is held shared until
    // the answer is copied, so a scan never rewrites a product while it is read.
    ZEL::PA::eError getDetectedProduct(const zel::commons::UPID& upid, Product*& product, bool wait);
    ZEL::PA::eError getDetectedProduct(ZEL::PA::SNPID number, Product*& product, bool wait);
    // Only installed products (state 3 or 6); 20 for others.
    ZEL::PA::eError getInstalledProduct(const zel::commons::UPID& upid, Product*& product, bool wait);
    ZEL::PA::eError getInstalledProduct(ZEL::PA::SNPID number, Product*& product, bool wait);
    // Makes a product that is not installed from its record when there is none; waits until the
    // product lock has no holder at all.
    ZEL::PA::eError getProduct(const zel::commons::UPID& upid, Product*& product, bool wait);
    // The product of the number, made (not installed) from its record when none is stored; 1 when
    // no record has the number.
    ZEL::PA::eError getProduct(ZEL::PA::SNPID number, Product*& product, bool wait);
    ZEL::PA::eError getNumInstalledProducts(std::uint64_t& count, bool getSuperseded, bool wait);
    // The installed host application of the id with the highest version not below `minimum`; 20
    // for none (and for id 0).
    ZEL::PA::eError getInstalledAuthApp(std::int32_t authAppId, Product*& product,
        const zel::commons::VersionNumber& minimum, bool wait);
    // These two always wait for a running scan.
    ZEL::PA::eError getInstalledAuthApps(std::int32_t authAppId, const zel::commons::VersionNumber& minimum,
        std::vector<zel::commons::UPID>& products);
    ZEL::PA::eError getRelevantProducts(std::int32_t authAppId, const zel::commons::VersionNumber& version,
        std::vector<zel::commons::UPID>& products, bool getSuperseded);
    // What the file at the location holds: 0 a product of the expected UPID / number (0 any), 1
    // another one, 2 none. Exclusive, waiting: reading a container may add its record.
    ZEL::PA::eError checkProductLocationImpl(const zel::commons::UPID& expected, const std::string& location,
        std::int32_t& result);
    ZEL::PA::eError checkProductLocationImpl(ZEL::PA::SNPID expected, const std::string& location,
        std::int32_t& result);
    // The product at the location (expected number 0: any) replaces the stored one of its number:
    // 0 with its UPID, 12 when the location holds no such product, 11 busy; addProducts answers 2
    // for a location that is not a file and appends the UPID.
    ZEL::PA::eError addProduct(ZEL::PA::SNPID expected, const std::string& location, zel::commons::UPID& upid,
        bool wait);
    ZEL::PA::eError addProducts(const std::string& location, std::vector<zel::commons::UPID>& products, bool wait);
    // 12 when no record of the number can make a product.
    ZEL::PA::eError createProduct(ZEL::PA::SNPID number, Product*& product);
    // 6 before product infos were loaded, 12 for an unknown application.
    ZEL::PA::eError getAuthAppFileExt(std::int32_t authApp, std::int32_t kind, std::string& extension, bool wait);
    ZEL::PA::eError productGetProductName(const zel::commons::UPID& upid, std::string& name, bool wait);
    ZEL::PA::eError productGetFlavourName(const zel::commons::UPID& upid, ZEL::PA::SNPID number, std::string& name,
        bool wait);
    ZEL::PA::eError productGetDisplayName(const zel::commons::UPID& upid, std::string& name, bool wait);
    ZEL::PA::eError productGetInternalName(const zel::commons::UPID& upid, std::string& name, bool wait);
    ZEL::PA::eError productGetFamilyName(const zel::commons::UPID& upid, std::string& name, bool wait);
    ZEL::PA::eError productGetType(const zel::commons::UPID& upid, std::int32_t& type, bool wait);
    ZEL::PA::eError productGetPoweredBy(const zel::commons::UPID& upid, std::int32_t& family, bool wait);
    ZEL::PA::eError productGetSNPID(const zel::commons::UPID& upid, ZEL::PA::SNPID& number, bool wait);
    ZEL::PA::eError productGetProductValue(const zel::commons::UPID& upid, std::int32_t& value, bool wait);
    ZEL::PA::eError productGetRegistryKey(const zel::commons::UPID& upid, std::string& key, bool wait);
    ZEL::PA::eError productGetPluginID(const zel::commons::UPID& upid, std::int32_t& id, std::int32_t kind, bool wait);
    ZEL::PA::eError productIsBundle(const zel::commons::UPID& upid, bool& bundle, bool wait);
    // Whether a content product is relevant for the installed host of the family: 12 for a record
    // that is no content, the host look-up's code when there is no host.
    ZEL::PA::eError productIsCompatible(const zel::commons::UPID& upid, std::int32_t family, bool& compatible,
        bool wait);
    ZEL::PA::eError productHasNativeContent(const zel::commons::UPID& upid, std::int32_t family,
        const zel::commons::VersionNumber& version, bool& native);
    ZEL::PA::eError productHasNativeContentForVersionsFrom(const zel::commons::UPID& upid, std::int32_t family,
        const zel::commons::VersionNumber& version, bool& native);
    ZEL::PA::eError productGetCompany(const zel::commons::UPID& upid, std::string& company, bool wait);
    ZEL::PA::eError productGetVendor(const zel::commons::UPID& upid, std::string& vendor, bool wait);
    ZEL::PA::eError productGetWebsite(const zel::commons::UPID& upid, std::string& website, bool wait);
    ZEL::PA::eError productGetShopLink(const zel::commons::UPID& upid, std::string& link, bool wait);
    ZEL::PA::eError productGetBinaryName(const zel::commons::UPID& upid, std::int32_t target, std::string& name,
        bool wait);
    ZEL::PA::eError productIsZPLEnabled(const zel::commons::UPID& upid, bool& enabled, bool wait);
    ZEL::PA::eError productIsFactoryLibrary(const zel::commons::UPID& upid, bool& factoryLibrary, bool wait);
    ZEL::PA::eError productGetParentUPID(const zel::commons::UPID& upid, zel::commons::UPID& parent, bool wait);
    ZEL::PA::eError productGetInstallName(const zel::commons::UPID& upid, std::string& name, bool wait);
    ZEL::PA::eError productGetFlavourValue(const zel::commons::UPID& upid, std::int32_t& value, bool wait);
    ZEL::PA::eError productIsUpgradeable(const zel::commons::UPID& upid, bool& upgradeable, bool wait);
    ZEL::PA::eError productGetInstallDir(const zel::commons::UPID& upid, std::int32_t target, std::string& folder,
        bool wait);
    ZEL::PA::eError productGetContentDir(const zel::commons::UPID& upid, std::string& folder, bool wait);
    ZEL::PA::eError productGetContentDir(const zel::commons::UPID& upid, std::u16string& folder, bool wait);
    ZEL::PA::eError productGetInstalledVersion(const zel::commons::UPID& upid, std::int32_t target,
        zel::commons::VersionNumber& version, bool wait);
    ZEL::PA::eError productGetProductSpecificValue(const zel::commons::UPID& upid, const std::string& key,
        std::int32_t& value, bool wait);
    ZEL::PA::eError productGetProductSpecificValue(const zel::commons::UPID& upid, const std::string& key,
        std::string& value, bool wait);
    ZEL::PA::eError productGetProductSpecificKeyAndStringValue(const zel::commons::UPID& upid, std::int32_t index,
        std::string& key, std::string& value, bool wait);
    ZEL::PA::eError productGetProductSpecificKeyAndIntValue(const zel::commons::UPID& upid, std::int32_t index,
        std::string& key, std::int32_t& value, bool wait);
    ZEL::PA::eError productGetNumProductSpecificValue(const zel::commons::UPID& upid, std::int32_t& count, bool wait);
    // The installed hosts the content product is relevant for, once per family that leads to one:
    // 12 for an unknown or non-content product. No readiness checks and no product lock: the
    // product database's mutex alone keeps the answer whole.
    ZEL::PA::eError productGetInstalledAuthApps(const zel::commons::UPID& upid,
        std::vector<zel::commons::UPID>& products);
    // The product's picture of the kind (0 icon, 1 header, 2 logo), decoded once and kept by the
    // product database's image cache; 18 when it has none (and for any other kind).
    ZEL::PA::eError productGetImage(const zel::commons::UPID& upid, std::int32_t kind,
        std::shared_ptr<ZEL::UIA::Picture>& picture, bool wait);
    ZEL::PA::eError productIsInstalledAsBundleMember(const zel::commons::UPID& upid, bool& member, bool wait);
    ZEL::PA::eError productIsPartOfBundle(const zel::commons::UPID& upid, ZEL::PA::SNPID bundle, bool& part, bool wait);
    ZEL::PA::eError productGetBundleParentID(const zel::commons::UPID& upid, std::int32_t& parent, bool wait);
    // The known members of a bundle in table order, each made sure to exist as a product; 1 when
    // one cannot be had (the list then ends with it). The shared hold ends before the products are
    // made, since making one needs the lock without any holder.
    ZEL::PA::eError productGetBundleMembers(const zel::commons::UPID& upid, std::vector<zel::commons::UPID>& members,
        bool wait);
    // The members of the bundle's table that are installed.
    ZEL::PA::eError productGetPartsOfBundle(const zel::commons::UPID& upid, std::vector<zel::commons::UPID>& parts,
        bool wait);
    ZEL::PA::eError productGetBundleMemberFlavourName(const zel::commons::UPID& bundle, const zel::commons::UPID& member,
        std::string& name);
    // Write memory and registry of an installed product (state 3 or 6) under the exclusive lock:
    // 12 for an install target other than 1, 2 or 4, 20 for a product not installed, else the
    // product's answer (0, 12 or 22). They work before the first product scan.
    ZEL::PA::eError productSetInstallDir(const zel::commons::UPID& upid, std::int32_t target, const std::string& folder,
        bool wait);
    ZEL::PA::eError productSetContentDir(const zel::commons::UPID& upid, const std::string& folder, bool wait);

    // The category questions, answered from the category table that the first of them builds
    // (once, however many arrive together): 12 for a device type outside 0 to 7, 22 while the
    // category database resource cannot be found, 18 for an empty answer (the categories of a
    // device type answer 0 with none), 25 when a query fails.
    ZEL::PA::eError getProductCategories(const std::string& product, std::int32_t deviceType,
        std::vector<std::string>& categories);
    ZEL::PA::eError getDeviceTypeCategories(std::int32_t deviceType, std::vector<std::string>& categories);
    ZEL::PA::eError getDeviceTypeProducts(std::int32_t deviceType, std::vector<std::string>& products, bool withVendor);
    ZEL::PA::eError getCategoryProducts(const std::string& category, std::int32_t deviceType,
        std::vector<std::string>& products, bool withVendor);
    // Builds the category table over the file of resource "database", "pal", "categories"; false
    // when there is none. Holding the category mutex.
    bool openCategoryCache();

    void onOperation2Message(const tOperationInfo& info, std::int32_t message, std::int32_t value,
        const std::shared_ptr<ZEL::PA::MessageData>& data) override;
    void onOperationMessage(Operation* operation, std::int32_t message, std::int32_t value,
        const ZEL::PA::OperationData& data) override;
    void onOperationFinished(Operation* operation, std::int32_t result, const ZEL::PA::OperationData& data) override;

    // The account service's list of downloads ({"response_body":{"artifacts":[...]}}) is added to
    // the update database and its available list made anew: 0 (also when artifacts were skipped),
    // 3 not initialised, 12 for a text that is no such list. Updates of earlier lists stay, so
    // every id handed out keeps naming its update.
    ZEL::PA::eError updateUpdateDB(const std::string& jsonText);
    // The available downloads of a type (0 every type), by title: 11 when `wait` is false and a
    // refresh holds the update list.
    ZEL::PA::eError getAvailableDownloads(ZEL::PA::eDownloadType type, std::vector<zel::commons::DownloadID>& ids,
        bool wait);
    // The same, judged against the listed products at the listed versions instead of the
    // installed products; pairs whose product is unknown are left out. 3 not initialised; waits
    // for a running scan and for a refresh.
    ZEL::PA::eError getAvailableDownloads(
        ZEL::PA::eDownloadType type,
        const std::vector<std::pair<zel::commons::UPID, zel::commons::VersionNumber>>& products,
        std::vector<zel::commons::DownloadID>& ids);

    // One available update's properties: 3 not initialised, 11 when `wait` is false and a refresh
    // holds the update list, 12 for an id never listed. The list is held until the value is made.
    ZEL::PA::eError updateGetTitle(const zel::commons::DownloadID& id, std::string& title, bool wait);
    ZEL::PA::eError updateGetInfo(const zel::commons::DownloadID& id, std::string& info, bool wait);
    ZEL::PA::eError updateGetType(const zel::commons::DownloadID& id, ZEL::PA::eDownloadType& type, bool wait);
    ZEL::PA::eError updateGetVersion(const zel::commons::DownloadID& id, zel::commons::VersionNumber& version,
        bool wait);
    ZEL::PA::eError updateGetSize(const zel::commons::DownloadID& id, std::uint64_t& size, bool wait);
    // "YYYY-MM-DD", or "--" for an update without a calendar date.
    ZEL::PA::eError updateGetDate(const zel::commons::DownloadID& id, std::string& date, bool wait);
    // Appends the target file of each file set.
    ZEL::PA::eError updateGetFiles(const zel::commons::DownloadID& id, std::vector<std::string>& files, bool wait);
    ZEL::PA::eError updateGetFileSetInfos(const zel::commons::DownloadID& id,
        std::vector<ZEL::PA::DownloadFileSetInfo>& fileSets, bool wait);
    // The one file set's URL (empty when it holds a byte outside 1 to 127); 12 for no or several.
    ZEL::PA::eError updateGetMetalinkUrl(const zel::commons::DownloadID& id, std::string& url, bool wait);
    // The icon of the update's one product; 18 without product, 0 for several (no picture made).
    ZEL::PA::eError updateGetIcon(const zel::commons::DownloadID& id, ZEL::UIA::Picture& icon, bool wait);
    // The smallest of the update's products.
    ZEL::PA::eError updateGetUPID(const zel::commons::DownloadID& id, zel::commons::UPID& upid, bool wait);
    // The update's products in ascending order; never waits (11 while a refresh writes).
    ZEL::PA::eError updateGetProducts(const zel::commons::DownloadID& id, std::vector<zel::commons::UPID>& products);
    // Made by init; empty before it. Used under updateLock.
    std::shared_ptr<UpdateDB> updateDB() const { return m_updateDB; }

    // Parses the metalink text and starts its download for the client: 0, 3 not initialised,
    // 12 not a metalink, else the operation manager's answer translated.
    ZEL::PA::eError startMetalinkDownload(EngineClient* client, std::uint32_t& id, const std::string& metalink);

    // The listeners' data of one message of the newer family; the caller owns it.
    static ZEL::PA::OperationData* makeOperationData(const tOperationInfo& info, std::int32_t message, std::int32_t value,
        const std::shared_ptr<ZEL::PA::MessageData>& data);

    // Product queries hold it shared, scans exclusively; the update list has its own.
    SharedSpinLock stateLock;
    SharedSpinLock productLock;
    SharedSpinLock updateLock;
    std::atomic<bool> productInfosLoaded{false};
    std::atomic<bool> productsScanned{false};

private:
    Engine();
    ~Engine() override;

    bool openUserKey();
    bool openSystemKey();
    void readProxySettings();
    // Undoes the steps of a start that failed after the log was opened.
    void undoStart();
    // The look-ups by UPID and by number: readiness, the shared hold, `find` under the database's
    // mutex; 20 for none (or, with installedOnly, none in state 3 or 6).
    template <class Find>
    ZEL::PA::eError findProduct(const std::string& line, bool wait, bool installedOnly, Find find, Product*& product);
    // The common guard of the product getters: readiness, the shared hold, the lookup; `read` copies
    // the answer while the hold lasts. An empty line logs nothing.
    template <class Read>
    ZEL::PA::eError readProduct(const std::string& name, const zel::commons::UPID& upid, bool wait, Read read);
    // Readiness (`needsScan`: the products-scanned flag too) and the product lock, shared or
    // exclusive, around `work` under the database's mutex.
    template <class Work>
    ZEL::PA::eError guardProducts(const std::string& line, bool needsScan, bool exclusive, bool wait, Work work);
    ZEL::PA::eError writeProduct(const zel::commons::UPID& upid, bool wait,
        const std::function<ZEL::PA::eError(Product&)>& write);
    // The common guard of the update queries: readiness, the shared hold of the update list until
    // `read` has made the value, the record.
    template <class Read>
    ZEL::PA::eError readUpdate(const std::string& line, const zel::commons::DownloadID& id, bool wait, Read read);
    ZEL::PA::eError startScan(const char* name, ZEL::PA::ClientBase* client, std::uint32_t& id, std::int32_t kind,
        const std::string& path, std::variant<ZEL::PA::SNPID, zel::commons::UPID> target,
        bool resourceScanAfter, bool wait);

    std::atomic<EngineState> m_state{Uninitialized};
    std::atomic<bool> m_initialized{false};
    const zel::commons::VersionNumber m_version;

    // Made by init, in this order.
    std::shared_ptr<ProductInfoDB> m_productInfoDB;
    std::shared_ptr<EngineDB> m_engineDB;
    std::shared_ptr<UpdateDB> m_updateDB;
    std::recursive_mutex m_productDBMutex; // held by every user of the product database
    std::shared_ptr<ProductDB> m_productDB;
    std::shared_ptr<ResourceManager> m_resourceManager;
    // The category table, made by the first category question; its users hold the mutex.
    std::mutex m_categoryMutex;
    std::shared_ptr<JSONDistDBCategoryCache> m_categoryCache;

    ZEL::GP::RegistryKey m_systemKey;
    ZEL::GP::RegistryKey m_userKey;
    std::mutex m_keyMutex;
};

} // namespace ZEL::PX3
