/*
 * Answers look-ups, reads and changes of products under two locks: productLock, a shared or
 * exclusive hold across a whole call, and m_productDBMutex around the database itself. Look-ups
 * and additions mostly go through guardProducts, which checks readiness, takes both locks in that
 * order and runs a lambda on the database. The readers mostly go through readProduct, which keeps
 * a shared hold while a lambda copies values out, and the two setters through writeProduct, which
 * holds productLock exclusively. Work that needs the exclusive hold must not run inside a shared
 * one, so productGetBundleMembers gathers first and calls getProduct afterwards.
 */
#include <productdb/products/ProductDB.h>
#include "engine/Engine.h"

#include <productdb/infodb/ProductInfoDB.h>
#include <productdb/products/Product.h>

#include <engine/SNPID.h>

#include <iterator>
#include <type_traits>

namespace ZEL::PX3 {

using zel::commons::UPID;
using ZEL::PA::eError;

namespace {

std::string withUpid(const std::string& name, const UPID& upid)
{
    return "Engine::" + name + " (UPID=" + upid.toString() + ")";
}

// Zero stands for a missing record as well as for a record without numbers, so callers need no
// null check.
std::uint32_t lowestPid(const ProductInfoBase* record)
{
    return record == nullptr || record->SNPIDs.empty() ? 0 : *record->SNPIDs.begin();
}

const char* trueOrFalse(bool value)
{
    return value ? "true" : "false";
}

// A direct member is named by its number's text, a nested bundle by its declaration.
std::uint32_t memberNumber(const BundleMember& entry)
{
    return entry.nested ? entry.nested->snpid : ZEL::PA::snpidFromText(entry.memberText);
}

} // namespace

namespace {

// The readiness checks every look-up starts with.
eError ready(bool initialized, bool scanned)
{
    // Not being initialized wins over a missing scan, so an engine lacking both reports
    // ERROR_NOT_INITIALIZED.
    if (!initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    return scanned ? ZEL::PA::ERROR_NO_ERROR : ZEL::PA::ERROR_PRODUCT_SCAN_NOT_DONE;
}

std::string versionText(const zel::commons::VersionNumber& version)
{
    return version.toString(4);
}

} // namespace

// Runs `work` on the database and returns its answer. When a check or lock refuses the call,
// `work` does not run, so the outputs it would write stay as they were. ERROR_ENGINE_BUSY means
// that productLock was not obtained. Both locks end with the call, so a Product pointer handed out
// by `work` is no longer covered by them unless the caller has a hold of its own, as readProduct
// does.
template <class Work>
eError Engine::guardProducts(const std::string& line, bool needsScan, bool exclusive, bool wait, Work work)
{
    log(line, 4);
    // `productsScanned || !needsScan` is true whenever no scan is needed, so addProduct passes
    // before the first scan, while a look-up gets ERROR_PRODUCT_SCAN_NOT_DONE.
    if (const eError checked = ready(m_initialized, productsScanned || !needsScan); checked != ZEL::PA::ERROR_NO_ERROR)
        return checked;
    // Taken before the database mutex, so a caller waiting for productLock does not keep others
    // from the database.
    const SharedSpinLock::Guard hold(productLock, exclusive, wait);
    if (!hold)
        return ZEL::PA::ERROR_ENGINE_BUSY;
    std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
    if (!m_productDB)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    return work(*m_productDB);
}

// Takes a shared hold, since it only looks a product up. `product` is written on success alone: a
// caller that comes with an old pointer keeps it when nothing is found.
template <class Find>
eError Engine::findProduct(const std::string& line, bool wait, bool installedOnly, Find find, Product*& product)
{
    return guardProducts(line, true, false, wait, [&](ProductDB& db) {
        Product* found = find(db);
        // With installedOnly set, a product that is known but not installed is reported as not
        // found.
        if (found == nullptr || (installedOnly && !found->isInstalled(true)))
            return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
        product = found;
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::getDetectedProduct(const UPID& upid, Product*& product, bool wait)
{
    return findProduct(
        withUpid("getDetectedProduct", upid), wait, false,
        [&](ProductDB& db) { return db.findProduct(upid); }, product);
}

eError Engine::getDetectedProduct(ZEL::PA::SNPID number, Product*& product, bool wait)
{
    return findProduct(
        "Engine::getDetectedProduct " + ZEL::PA::snpidText(number), wait, false,
        [&](ProductDB& db) { return db.findProductByNumber(number); }, product);
}

eError Engine::getInstalledProduct(const UPID& upid, Product*& product, bool wait)
{
    return findProduct(
        withUpid("getInstalledProduct", upid), wait, true,
        [&](ProductDB& db) { return db.findProduct(upid); }, product);
}

eError Engine::getInstalledProduct(ZEL::PA::SNPID number, Product*& product, bool wait)
{
    return findProduct(
        "Engine::getInstalledProduct " + ZEL::PA::snpidText(number), wait, true,
        [&](ProductDB& db) { return db.findProductByNumber(number); }, product);
}

eError Engine::getProduct(const UPID& upid, Product*& product, bool wait)
{
    // Cleared before the checks, so every failure leaves nullptr, unlike getDetectedProduct, which
    // leaves the caller's pointer alone.
    product = nullptr;
    // Exclusive: it may add a product to the store.
    return guardProducts(withUpid("getProduct", upid), true, true, wait, [&](ProductDB& db) {
        // ensureProduct reports only a code, so the pointer has to come from a look-up after it.
        if (const eError ensured = db.ensureProduct(upid); ensured != ZEL::PA::ERROR_NO_ERROR)
            return ensured;
        product = db.findProduct(upid);
        return product ? ZEL::PA::ERROR_NO_ERROR : ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    });
}

eError Engine::getProduct(ZEL::PA::SNPID number, Product*& product, bool wait)
{
    product = nullptr;
    return guardProducts("Engine::getProduct (SNPID=" + ZEL::PA::snpidText(number) + ")", true, true, wait,
        [&](ProductDB& db) {
            // Unlike the UPID form, one call both finds and creates here, and a null answer
            // becomes ERROR_UNKNOWN.
            product = db.getOrCreateProduct(ProductIdRecord{number.value});
            return product ? ZEL::PA::ERROR_NO_ERROR : ZEL::PA::ERROR_UNKNOWN;
        });
}

eError Engine::getNumInstalledProducts(std::uint64_t& count, bool getSuperseded, bool wait)
{
    return guardProducts(std::string("Engine::getNumInstalledProducts (getSuperseded=") + trueOrFalse(getSuperseded) + ")",
        true, false, wait, [&](ProductDB& db) {
            count = db.getNumInstalledProducts(getSuperseded);
            return ZEL::PA::ERROR_NO_ERROR;
        });
}

eError Engine::getInstalledAuthApp(std::int32_t authAppId, Product*& product, const zel::commons::VersionNumber& minimum,
    bool wait)
{
    product = nullptr;
    Product* found = nullptr;
    // Id 0 is not passed to the database: the lambda answers nullptr, which findProduct turns into
    // ERROR_PRODUCT_NOT_FOUND. A product that is found must also be installed.
    const eError result = findProduct(
        "Engine::getInstalledAuthApp (appID=" + std::to_string(authAppId) + "; min-version=" + versionText(minimum) + ")",
        wait, true,
        [&](ProductDB& db) { return authAppId == 0 ? nullptr : db.getInstalledAuthApp(std::uint32_t(authAppId), minimum); },
        found);
    if (result == ZEL::PA::ERROR_NO_ERROR)
        product = found;
    return result;
}

eError Engine::getInstalledAuthApps(std::int32_t authAppId, const zel::commons::VersionNumber& minimum,
    std::vector<UPID>& products)
{
    return guardProducts(
        "Engine::getInstalledAuthApps (appID=" + std::to_string(authAppId) + "; min-version=" + versionText(minimum) + ")",
        true, false, true, [&](ProductDB& db) {
            db.getInstalledAuthApps(std::uint32_t(authAppId), minimum, products);
            return ZEL::PA::ERROR_NO_ERROR;
        });
}

eError Engine::getRelevantProducts(std::int32_t authAppId, const zel::commons::VersionNumber& version,
    std::vector<UPID>& products, bool getSuperseded)
{
    return guardProducts("Engine::getRelevantProducts (AuthAppID=" + std::to_string(authAppId) + ", getSuperseded=" + trueOrFalse(getSuperseded) + ")",
        true, false, true, [&](ProductDB& db) {
            db.getRelevantProducts(std::uint32_t(authAppId), version, products, getSuperseded);
            return ZEL::PA::ERROR_NO_ERROR;
        });
}

// The exclusive hold keeps readers away while the database examines the location. The verdict
// comes back in `result`; the returned code tells only whether the check could be run.
eError Engine::checkProductLocationImpl(const UPID& expected, const std::string& location, std::int32_t& result)
{
    return guardProducts("Engine::checkProductLocationImpl", true, true, true, [&](ProductDB& db) {
        result = db.checkProductLocation(expected, ZEL::GP::Path(location));
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::checkProductLocationImpl(ZEL::PA::SNPID expected, const std::string& location, std::int32_t& result)
{
    return guardProducts("Engine::checkProductLocationImpl", true, true, true, [&](ProductDB& db) {
        result = db.checkProductLocation(expected.value, ZEL::GP::Path(location));
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

// Works before the first scan too, as needsScan is false. `upid` is written only when the database
// reports success and the added product has a record, so the call can succeed with `upid`
// unchanged.
eError Engine::addProduct(ZEL::PA::SNPID expected, const std::string& location, UPID& upid, bool wait)
{
    return guardProducts("Engine::addProduct", false, true, wait, [&](ProductDB& db) {
        const std::uint32_t number = expected.value;
        Product* added = nullptr;
        const eError result = db.addProduct(&number, ZEL::GP::Path(location), added);
        if (result == ZEL::PA::ERROR_NO_ERROR && added != nullptr && added->record != nullptr)
            upid = added->record->UPID;
        return result;
    });
}

eError Engine::addProducts(const std::string& location, std::vector<UPID>& products, bool wait)
{
    return guardProducts("Engine::addProducts", false, true, wait, [&](ProductDB& db) {
        const ZEL::GP::Path path(location);
        // A path that is not of the File kind ends here with ERROR_NOT_IMPLEMENTED, before the
        // database is asked.
        if (path.kind != ZEL::GP::Path::File)
            return ZEL::PA::ERROR_NOT_IMPLEMENTED;
        const std::uint32_t any = 0;
        Product* added = nullptr;
        const eError result = db.addProduct(&any, path, added);
        // The new id is appended, so `products` keeps what the caller already had in it.
        if (result == ZEL::PA::ERROR_NO_ERROR && added != nullptr && added->record != nullptr)
            products.push_back(added->record->UPID);
        return result;
    });
}

eError Engine::createProduct(ZEL::PA::SNPID number, Product*& product)
{
    return guardProducts("Engine::createProduct", false, true, true, [&](ProductDB& db) {
        // A null answer from the database becomes ERROR_INVALID_ARGUMENT and leaves `product`
        // untouched.
        Product* made = db.createProduct(ProductIdRecord{number.value});
        if (made == nullptr)
            return ZEL::PA::ERROR_INVALID_ARGUMENT;
        product = made;
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::getAuthAppFileExt(std::int32_t authApp, std::int32_t kind, std::string& extension, bool wait)
{
    log("Engine::getAuthAppFileExt", 4);
    if (!m_initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    // This look-up rests on the product infos and not on a product scan, so it makes its own
    // checks instead of using guardProducts: with the infos loaded it can answer before any scan.
    if (!productInfosLoaded)
        return ZEL::PA::ERROR_INFO_SCAN_NOT_DONE;
    const SharedSpinLock::Guard hold(productLock, false, wait);
    if (!hold)
        return ZEL::PA::ERROR_ENGINE_BUSY;
    std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
    // A missing info database and an application without a record both end as
    // ERROR_INVALID_ARGUMENT.
    const ProductInfo* record =
        m_productInfoDB ? m_productInfoDB->findAuthApp(std::uint32_t(authApp), std::uint32_t(kind)) : nullptr;
    if (record == nullptr)
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    extension = record->FileExtension;
    return ZEL::PA::ERROR_NO_ERROR;
}

// Looks the product up and hands it with its record to `read` under a shared hold on productLock.
// The database mutex is already free again when `read` runs, so a `read` that needs the database
// takes that mutex itself, as productGetImage does. `read` must not call anything that wants
// productLock exclusively, such as getProduct: it would wait for this very hold.
template <class Read>
eError Engine::readProduct(const std::string& line, const UPID& upid, bool wait, Read read)
{
    // productIsCompatible passes an empty line and so logs none here; the look-up below still
    // writes its own.
    if (!line.empty())
        log(line, 4);
    if (!m_initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    if (!productsScanned)
        return ZEL::PA::ERROR_PRODUCT_SCAN_NOT_DONE;
    // Held until the answer is copied: the product stays as it was found.
    const SharedSpinLock::Guard hold(productLock, false, wait);
    if (!hold)
        return ZEL::PA::ERROR_ENGINE_BUSY;
    Product* product = nullptr;
    // The look-up takes a shared hold of its own inside this one, so productLock must allow shared
    // holds to nest.
    if (const eError found = getDetectedProduct(upid, product, true); found != ZEL::PA::ERROR_NO_ERROR)
        return found;
    // A product can be in the store without a record. `read` receives a reference to the record,
    // so that case has to stop here.
    if (product->record == nullptr)
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    // A `read` that returns nothing counts as success, which suits plain field copies; one that
    // returns an eError decides the result itself.
    if constexpr (std::is_void_v<decltype(read(*product, *product->record))>) {
        read(*product, *product->record);
        return ZEL::PA::ERROR_NO_ERROR;
    } else {
        return read(*product, *product->record);
    }
}

// The pattern of the plain readers: the lambda copies one value while readProduct holds the lock,
// and on an error the output keeps its former value unless the method presets it.
eError Engine::productGetProductName(const UPID& upid, std::string& name, bool wait)
{
    return readProduct(withUpid("productGetProductName", upid), upid, wait,
        [&](Product&, ProductInfo& record) { name = record.Name; });
}

eError Engine::productGetFlavourName(const UPID& upid, ZEL::PA::SNPID number, std::string& name, bool wait)
{
    return readProduct(withUpid("productGetFlavourName", upid), upid, wait,
        [&](Product& product, ProductInfo&) { name = product.getFlavourName(number); });
}

eError Engine::productGetDisplayName(const UPID& upid, std::string& name, bool wait)
{
    return readProduct(withUpid("productGetDisplayName", upid), upid, wait,
        [&](Product& product, ProductInfo&) { name = product.getDisplayName(); });
}

eError Engine::productGetInternalName(const UPID& upid, std::string& name, bool wait)
{
    return readProduct(withUpid("productGetInternalName", upid), upid, wait,
        [&](Product&, ProductInfo& record) { name = record.InternalName; });
}

eError Engine::productGetFamilyName(const UPID& upid, std::string& name, bool wait)
{
    return readProduct(withUpid("productGetFamilyName", upid), upid, wait,
        [&](Product&, ProductInfo& record) { name = record.ProductFamily.Name; });
}

eError Engine::productGetType(const UPID& upid, std::int32_t& type, bool wait)
{
    return readProduct(withUpid("productGetType", upid), upid, wait,
        [&](Product&, ProductInfo& record) { type = std::int32_t(record.Type); });
}

eError Engine::productGetPoweredBy(const UPID& upid, std::int32_t& family, bool wait)
{
    return readProduct(withUpid("productGetPoweredBy", upid), upid, wait,
        [&](Product&, ProductInfo& record) { family = std::int32_t(record.getPoweredBy()); });
}

eError Engine::productGetSNPID(const UPID& upid, ZEL::PA::SNPID& number, bool wait)
{
    // A record without numbers gives SNPID 0 and still counts as success.
    return readProduct(withUpid("productGetSNPID", upid), upid, wait,
        [&](Product&, ProductInfo& record) { number = ZEL::PA::SNPID(lowestPid(&record)); });
}

eError Engine::productGetProductValue(const UPID& upid, std::int32_t& value, bool wait)
{
    return readProduct(withUpid("productGetProductValue", upid), upid, wait,
        [&](Product&, ProductInfo& record) { value = record.Value; });
}

eError Engine::productGetRegistryKey(const UPID& upid, std::string& key, bool wait)
{
    return readProduct(withUpid("productGetRegistryKey", upid), upid, wait, [&](Product& product, ProductInfo&) {
        key = product.registryKeyPath;
        log("Registry Key: " + key, 7);
    });
}

eError Engine::productGetPluginID(const UPID& upid, std::int32_t& id, std::int32_t kind, bool wait)
{
    return readProduct(withUpid("productGetPluginID", upid), upid, wait, [&](Product&, ProductInfo& record) {
        // Kinds other than 0 and 1 give id 0 with success. The range is tested before the cast, as
        // 256 cut down to eight bits would become 0 and pass for a valid kind.
        id = kind == 0 || kind == 1 ? std::int32_t(record.getPluginID(std::uint8_t(kind))) : 0;
    });
}

eError Engine::productIsBundle(const UPID& upid, bool& bundle, bool wait)
{
    // Preset, so a caller that ignores the error code reads false rather than an old value.
    bundle = false;
    return readProduct(withUpid("productIsBundle", upid), upid, wait, [&](Product&, ProductInfo& record) {
        bundle = record.isBundle();
        log(std::string("productIsBundle: ") + trueOrFalse(bundle), 7);
    });
}

eError Engine::productIsCompatible(const UPID& upid, std::int32_t family, bool& compatible, bool wait)
{
    compatible = false;
    return readProduct(std::string(), upid, wait, [&](Product& product, ProductInfo& record) {
        // Only record types 0 and 4 can be asked this; for another type the answer is an error,
        // not false.
        if (record.Type != 0 && record.Type != 4)
            return ZEL::PA::ERROR_INVALID_ARGUMENT;
        // The search for the host runs inside readProduct's shared hold and takes just another
        // shared one. When no host is installed, its ERROR_PRODUCT_NOT_FOUND is returned and
        // `compatible` stays false.
        Product* host = nullptr;
        // Any installed version of the host will do.
        if (const eError found = getInstalledAuthApp(family, host, zel::commons::VersionNumber::fromString("0.0.0.0"), true);
            found != ZEL::PA::ERROR_NO_ERROR)
            return found;
        compatible = product.isRelevantFor(std::uint32_t(family), host->getInstalledVersion(1));
        log(std::string("productIsCompatible: ") + trueOrFalse(compatible), 7);
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::productHasNativeContent(const UPID& upid, std::int32_t family, const zel::commons::VersionNumber& version,
    bool& native)
{
    native = false;
    const std::string line = "Engine::productHasNativeContent (UPID=" + upid.toString() + ", AuthAppID=" + std::to_string(family) + ")";
    return readProduct(line, upid, true, [&](Product& product, ProductInfo&) {
        native = product.hasNativeContent(std::uint32_t(family), version);
        log(std::string("productHasNativeContent: ") + trueOrFalse(native), 7);
    });
}

eError Engine::productHasNativeContentForVersionsFrom(const UPID& upid, std::int32_t family,
    const zel::commons::VersionNumber& version, bool& native)
{
    native = false;
    const std::string line = "Engine::productHasNativeContentForVersionsFrom (UPID=" + upid.toString() + ", AuthAppID=" + std::to_string(family) + ")";
    return readProduct(line, upid, true, [&](Product& product, ProductInfo&) {
        native = product.hasNativeContentForVersionsFrom(std::uint32_t(family), version);
        log(std::string("productHasNativeContentForVersionsFrom: ") + trueOrFalse(native), 7);
    });
}

eError Engine::productGetCompany(const UPID& upid, std::string& company, bool wait)
{
    return readProduct(withUpid("productGetCompany", upid), upid, wait,
        [&](Product&, ProductInfo& record) { company = record.Company; });
}

eError Engine::productGetVendor(const UPID& upid, std::string& vendor, bool wait)
{
    return readProduct(withUpid("productGetVendor", upid), upid, wait,
        [&](Product&, ProductInfo& record) { vendor = record.Vendor; });
}

eError Engine::productGetWebsite(const UPID& upid, std::string& website, bool wait)
{
    return readProduct(withUpid("productGetWebsite", upid), upid, wait,
        [&](Product&, ProductInfo& record) { website = record.Website; });
}

eError Engine::productGetShopLink(const UPID& upid, std::string& link, bool wait)
{
    return readProduct(withUpid("productGetShopLink", upid), upid, wait,
        [&](Product& product, ProductInfo&) { link = product.getShopLink(); });
}

eError Engine::productGetBinaryName(const UPID& upid, std::int32_t target, std::string& name, bool wait)
{
    return readProduct(withUpid("productGetBinaryName", upid), upid, wait,
        [&](Product& product, ProductInfo&) { name = product.getBinaryName(target); });
}

eError Engine::productIsZPLEnabled(const UPID& upid, bool& enabled, bool wait)
{
    return readProduct(withUpid("productIsZPLEnabled", upid), upid, wait, [&](Product& product, ProductInfo& record) {
        // The record's setting is tested against the installed version, so the same record can
        // give different answers for different installations.
        enabled = record.ZPLEnabled.isEnabledFor(product.getInstalledVersion(1));
        log(std::string("productIsZPLEnabled: ") + trueOrFalse(enabled), 7);
    });
}

eError Engine::productIsFactoryLibrary(const UPID& upid, bool& factoryLibrary, bool wait)
{
    factoryLibrary = false;
    return readProduct(withUpid("productIsFactoryLibrary", upid), upid, wait, [&](Product& product, ProductInfo&) {
        factoryLibrary = product.installState == Product::FactoryLibrary;
        log(std::string("productIsFactoryLibrary: ") + trueOrFalse(factoryLibrary), 7);
    });
}

eError Engine::productGetParentUPID(const UPID& upid, UPID& parent, bool wait)
{
    return readProduct(withUpid("productGetParentUPID", upid), upid, wait, [&](Product&, ProductInfo& record) {
        parent = record.parentUpid;
        log("Parent UPID: " + parent.toString(), 7);
    });
}

eError Engine::productGetInstallName(const UPID& upid, std::string& name, bool wait)
{
    // Gives the same text as productGetProductName: both copy record.Name.
    return readProduct(withUpid("productGetInstallName", upid), upid, wait,
        [&](Product&, ProductInfo& record) { name = record.Name; });
}

eError Engine::productGetFlavourValue(const UPID& upid, std::int32_t& value, bool wait)
{
    return readProduct(withUpid("productGetFlavourValue", upid), upid, wait,
        [&](Product&, ProductInfo& record) { value = record.valueOfPid(0); });
}

eError Engine::productIsUpgradeable(const UPID& upid, bool& upgradeable, bool wait)
{
    return readProduct(withUpid("productIsUpgradeable", upid), upid, wait,
        [&](Product& product, ProductInfo&) { upgradeable = product.isUpgradeable(); });
}

eError Engine::productGetInstallDir(const UPID& upid, std::int32_t target, std::string& folder, bool wait)
{
    return readProduct(withUpid("productGetInstallDir", upid), upid, wait,
        [&](Product& product, ProductInfo&) { folder = product.getInstallDir(target); });
}

eError Engine::productGetContentDir(const UPID& upid, std::string& folder, bool wait)
{
    // Copies the stored field, whereas the u16string form below calls getContentDir.
    return readProduct(withUpid("productGetContentDir", upid), upid, wait,
        [&](Product& product, ProductInfo&) { folder = product.contentDir; });
}

eError Engine::productGetContentDir(const UPID& upid, std::u16string& folder, bool wait)
{
    return readProduct(withUpid("productGetContentDir", upid), upid, wait,
        [&](Product& product, ProductInfo&) { folder = product.getContentDir(); });
}

eError Engine::productGetInstalledVersion(const UPID& upid, std::int32_t target, zel::commons::VersionNumber& version,
    bool wait)
{
    return readProduct(withUpid("productGetInstalledVersion", upid), upid, wait,
        [&](Product& product, ProductInfo&) { version = product.getInstalledVersion(target); });
}

eError Engine::productGetProductSpecificValue(const UPID& upid, const std::string& key, std::int32_t& value, bool wait)
{
    return readProduct(withUpid("productGetProductSpecificValue", upid), upid, wait, [&](Product& product, ProductInfo&) {
        // A local takes the number, so `value` changes only when the key was found. The cast to
        // signed turns numbers above 2147483647 into negative ones: 4294967295 comes out as -1.
        std::uint32_t number = 0;
        if (!product.getProductSpecificNumber(key, number))
            return ZEL::PA::ERROR_DOES_NOT_EXIST;
        value = std::int32_t(number);
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::productGetProductSpecificValue(const UPID& upid, const std::string& key, std::string& value, bool wait)
{
    return readProduct(withUpid("productGetProductSpecificValue", upid), upid, wait, [&](Product& product, ProductInfo&) {
        // Gathered in a local, so a failed look-up leaves `value` as it was even if text was
        // written before the failure.
        std::string text;
        if (!product.getProductSpecificValue(key, text))
            return ZEL::PA::ERROR_DOES_NOT_EXIST;
        value = text;
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

namespace {

// The index-th entry in key order when it holds a value of the kind, else none; the key is handed
// out whenever the entry exists.
const ProductSpecificValue* entryAt(const ProductInfo& record, std::int32_t index, ProductSpecificValue::Type kind,
    std::string& key)
{
    // With three entries, indexes 0 to 2 pass, while -1 or 3 returns here with `key` untouched.
    if (index < 0 || std::size_t(index) >= record.ProductSpecific.size())
        return nullptr;
    auto entry = record.ProductSpecific.begin();
    std::advance(entry, index);
    key = entry->first;
    // The returned pointer reaches into the record, so it is good only while readProduct's hold
    // lasts; both callers copy the value inside their lambda.
    return entry->second.type() == kind ? &entry->second : nullptr;
}

} // namespace

eError Engine::productGetProductSpecificKeyAndStringValue(const UPID& upid, std::int32_t index, std::string& key,
    std::string& value, bool wait)
{
    return readProduct(withUpid("productGetProductSpecificKeyAndStringValue", upid), upid, wait,
        [&](Product&, ProductInfo& record) {
            const auto* entry = entryAt(record, index, ProductSpecificValue::String, key);
            if (entry != nullptr)
                value = entry->text();
            // ERROR_DOES_NOT_EXIST covers two cases: an index out of range, where `key` is
            // unchanged, and an entry of another kind, where `key` already holds that entry's key.
            // A caller listing the entries must not take the error alone as the end of the list.
            return entry ? ZEL::PA::ERROR_NO_ERROR : ZEL::PA::ERROR_DOES_NOT_EXIST;
        });
}

eError Engine::productGetProductSpecificKeyAndIntValue(const UPID& upid, std::int32_t index, std::string& key,
    std::int32_t& value, bool wait)
{
    return readProduct(withUpid("productGetProductSpecificKeyAndIntValue", upid), upid, wait,
        [&](Product&, ProductInfo& record) {
            // If entry 0 is a number and entry 1 a text, index 1 sets `key` and returns
            // ERROR_DOES_NOT_EXIST here, while the string form returns the text.
            const auto* entry = entryAt(record, index, ProductSpecificValue::Number, key);
            if (entry != nullptr)
                value = entry->number();
            return entry ? ZEL::PA::ERROR_NO_ERROR : ZEL::PA::ERROR_DOES_NOT_EXIST;
        });
}

eError Engine::productGetNumProductSpecificValue(const UPID& upid, std::int32_t& count, bool wait)
{
    return readProduct(withUpid("productGetNumProductSpecificValue", upid), upid, wait,
        [&](Product& product, ProductInfo&) {
            std::uint32_t number = 0;
            if (!product.getNumProductSpecificValues(number))
                return ZEL::PA::ERROR_DOES_NOT_EXIST;
            count = std::int32_t(number);
            return ZEL::PA::ERROR_NO_ERROR;
        });
}

eError Engine::productGetInstalledAuthApps(const UPID& upid, std::vector<UPID>& products)
{
    log(withUpid("productGetInstalledAuthApps", upid), 4);
    std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
    // The database comes with init; before it there is nothing to ask.
    if (!m_productDB)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    return m_productDB->getInstalledAuthAppsForProduct(upid, products);
}

eError Engine::productGetImage(const UPID& upid, std::int32_t kind, std::shared_ptr<ZEL::UIA::Picture>& picture,
    bool wait)
{
    return readProduct(withUpid("productGetImage", upid), upid, wait, [&](Product& product, ProductInfo&) {
        // The product keeps one image id per kind: any other kind has no picture.
        if (kind < 0 || kind > 2)
            return ZEL::PA::ERROR_DOES_NOT_EXIST;
        // readProduct has let go of the database mutex by now, so it is taken again for the image
        // look-up. It comes after productLock, the same order as in guardProducts.
        std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
        ProductDB::PictureRef found = m_productDB ? m_productDB->getProductImage(&product, kind) : nullptr;
        if (!found)
            return ZEL::PA::ERROR_DOES_NOT_EXIST;
        // The caller receives a share in the picture, so it can go on using it after both locks
        // have ended.
        picture = std::move(found);
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::productIsInstalledAsBundleMember(const UPID& upid, bool& member, bool wait)
{
    return readProduct(withUpid("productIsInstalledAsBundleMember", upid), upid, wait,
        [&](Product& product, ProductInfo&) { member = product.bundleParent != nullptr; });
}

eError Engine::productIsPartOfBundle(const UPID& upid, ZEL::PA::SNPID bundle, bool& part, bool wait)
{
    return readProduct(withUpid("productIsPartOfBundle", upid), upid, wait, [&](Product& product, ProductInfo&) {
        // Only the direct parent is compared, and only by the number lowestPid gives for it; any
        // other number of the same parent answers false.
        part = product.bundleParent != nullptr && lowestPid(product.bundleParent->record) == bundle.value;
    });
}

eError Engine::productGetBundleParentID(const UPID& upid, std::int32_t& parent, bool wait)
{
    return readProduct(withUpid("productGetBundleParentID", upid), upid, wait, [&](Product& product, ProductInfo&) {
        // Without a parent there is no number to give, so this is an error, while
        // productIsInstalledAsBundleMember and productIsPartOfBundle answer false for the same
        // product.
        if (product.bundleParent == nullptr)
            return ZEL::PA::ERROR_INVALID_ARGUMENT;
        parent = std::int32_t(lowestPid(product.bundleParent->record));
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::productGetBundleMembers(const UPID& upid, std::vector<UPID>& members, bool wait)
{
    // Ids are copied here instead of record pointers, because the lock is given up between the
    // gathering and the loop at the end.
    std::vector<UPID> known;
    const eError gathered =
        readProduct(withUpid("productGetBundleMembers", upid), upid, wait, [&](Product&, ProductInfo&) {
            // Cleared inside the lambda, so an error from the readiness checks or the product
            // look-up leaves the old list in place.
            members.clear();
            const ProductInfo* bundle = m_productInfoDB ? m_productInfoDB->findProductInfo(upid) : nullptr;
            if (bundle == nullptr)
                return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
            // A product that is no bundle succeeds with an empty list.
            if (!bundle->isBundle())
                return ZEL::PA::ERROR_NO_ERROR;
            // Members without a product info are left out without an error: of the numbers 10, 11
            // and 12 with 11 unknown, only the ids for 10 and 12 go on.
            for (const auto& entry : bundle->Members.entries())
                if (const ProductInfo* member = m_productInfoDB->findProductInfoBySnpid(memberNumber(entry)))
                    known.push_back(member->UPID);
            return ZEL::PA::ERROR_NO_ERROR;
        });
    if (gathered != ZEL::PA::ERROR_NO_ERROR)
        return gathered;
    // The shared hold is over: getProduct waits until the lock has no holder at all.
    for (const UPID& member : known) {
        // Added before the check, so when getProduct fails the list holds the ids up to and
        // including the failing one. The product pointer is not used: the call matters because it
        // puts a missing member into the store.
        members.push_back(member);
        Product* product = nullptr;
        if (getProduct(member, product, true) != ZEL::PA::ERROR_NO_ERROR)
            return ZEL::PA::ERROR_UNKNOWN;
    }
    return ZEL::PA::ERROR_NO_ERROR;
}

eError Engine::productGetPartsOfBundle(const UPID& upid, std::vector<UPID>& parts, bool wait)
{
    return readProduct(withUpid("productGetPartsOfBundle", upid), upid, wait, [&](Product&, ProductInfo& record) {
        parts.clear();
        for (const auto& entry : record.Members.entries()) {
            Product* installed = nullptr;
            // Members that are not installed are skipped, so an empty list with success means that
            // none of them is installed or that the record has no members.
            if (getInstalledProduct(ZEL::PA::SNPID(memberNumber(entry)), installed, true) == ZEL::PA::ERROR_NO_ERROR)
                parts.push_back(installed->record->UPID);
        }
    });
}

eError Engine::productGetBundleMemberFlavourName(const UPID& bundle, const UPID& member, std::string& name)
{
    log("Engine::productGetBundleMemberFlavourName (bundleId=" + bundle.toString() + ", bundleMemberId=" + member.toString() + ")",
        4);
    const SharedSpinLock::Guard hold(productLock, false, true);
    // The answer comes from the info database alone, so neither a product scan nor an installed
    // bundle is asked for.
    if (!m_productInfoDB)
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    const ProductInfo* record = m_productInfoDB->findProductInfo(bundle);
    if (record == nullptr)
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    if (!record->isBundle())
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    for (const auto& entry : record->Members.entries()) {
        // Entries lead to numbers while the caller gives a UPID, so each number is resolved to a
        // product info first and the ids are compared. The first match ends the search.
        const std::uint32_t number = memberNumber(entry);
        const ProductInfo* part = m_productInfoDB->findProductInfoBySnpid(number);
        if (part == nullptr || part->UPID != member)
            continue;
        // The entry's number picks the flavour. Say number 20 belongs to product A: when
        // flavourOfPid(20) gives a record separate from A for which lowestPid is 20, that record's
        // name is used. When it gives nullptr, A itself or a flavour with another lowestPid, A's
        // own name is used.
        const ProductInfoBase* flavour = part->flavourOfPid(number);
        name = flavour != nullptr && flavour != part && lowestPid(flavour) == number ? flavour->Name : part->Name;
        return ZEL::PA::ERROR_NO_ERROR;
    }
    return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
}

// Finds an installed product and runs `write` on it under an exclusive productLock, so no
// readProduct caller sees a half-made change. It does not check m_initialized; both setters do
// that first.
eError Engine::writeProduct(const UPID& upid, bool wait, const std::function<eError(Product&)>& write)
{
    const SharedSpinLock::Guard hold(productLock, true, wait);
    if (!hold)
        return ZEL::PA::ERROR_ENGINE_BUSY;
    Product* product = nullptr;
    {
        // The database mutex is held for the look-up only; while `write` runs, the exclusive hold
        // alone keeps others from the product.
        std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
        product = m_productDB ? m_productDB->findProduct(upid) : nullptr;
    }
    if (product == nullptr || !product->isInstalled(true))
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    return write(*product);
}

eError Engine::productSetInstallDir(const UPID& upid, std::int32_t target, const std::string& folder, bool wait)
{
    log(withUpid("productSetInstallDir", upid), 4);
    if (!m_initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    // Tested before a lock is asked for, so a wrong target is reported even while the engine is
    // busy. The accepted values are not a range: 3 is refused.
    if (target != 1 && target != 2 && target != 4)
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    return writeProduct(upid, wait, [&](Product& product) { return product.setInstallDir(target, folder, false); });
}

eError Engine::productSetContentDir(const UPID& upid, const std::string& folder, bool wait)
{
    if (!m_initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    // For an unknown or uninstalled product writeProduct answers ERROR_PRODUCT_NOT_FOUND and
    // setContentDir is not called; otherwise the code from setContentDir is returned.
    return writeProduct(upid, wait, [&](Product& product) { return product.setContentDir(folder, false); });
}

} // namespace ZEL::PX3
