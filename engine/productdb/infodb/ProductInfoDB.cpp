/*
 * Keeps product records in an ordered store with side indexes by product number, AuthAppID and
 * registry key, all pointing at the same pool-owned objects. An added record is matched by UPID,
 * then by registry key, and is stored as new, copied over an older version, or dropped. The
 * indexes are found through the record's current field values, so an indexed field may change only
 * between eraseRecord and insertRecord. Listeners hear of replaced contents and changed UPIDs once
 * the indexes agree again.
 */
#include "productdb/infodb/ProductInfoDB.h"

#include <engine/SNPID.h>

#include <algorithm>
#include <stdexcept>

namespace ZEL::PX3 {

using zel::commons::UPID;

namespace {

// Keeps a list in UPID order, the order the store's walks visit records in.
void insertByUpid(std::vector<ProductInfo*>& list, ProductInfo* record)
{
    // The binary search needs a sorted list, so a record's UPID must not change while it is
    // listed.
    const auto at = std::lower_bound(list.begin(), list.end(), record,
        [](const ProductInfo* a, const ProductInfo* b) { return a->UPID < b->UPID; });
    list.insert(at, record);
}

void eraseFrom(std::unordered_map<std::uint32_t, std::vector<ProductInfo*>>& index, std::uint32_t key, ProductInfo* record)
{
    const auto found = index.find(key);
    if (found == index.end())
        return;
    auto& list = found->second;
    list.erase(std::remove(list.begin(), list.end(), record), list.end());
    // Empty lists are dropped because findProductInfoBySnpid takes front() of whatever list it
    // finds.
    if (list.empty())
        index.erase(found);
}

} // namespace

ProductInfoDB::ProductInfoDB(EngineServices& engine)
    : m_engine(engine)
{
    clear();
}

ProductInfoDB::~ProductInfoDB()
{
    clear();
}

void ProductInfoDB::clear()
{
    // The pointers are copied out so that the store is emptied before its records are destroyed.
    // Listeners are not touched and stay registered.
    std::vector<ProductInfo*> stored(m_store.begin(), m_store.end());
    m_store.clear();
    for (ProductInfo* record : stored)
        m_pool.release(record);
    m_registryKeys.clear();
    m_knownPids.clear();
    m_fileStates.clear();
    m_byNumber.clear();
    m_byAuthApp.clear();
}

// Covers the store and the two list indexes only; m_registryKeys and m_knownPids are left to the
// caller.
void ProductInfoDB::insertRecord(ProductInfo* record)
{
    m_store.insert(record);
    for (std::uint32_t number : record->SNPIDs)
        insertByUpid(m_byNumber[number], record);
    if (record->AuthAppID != 0)
        insertByUpid(m_byAuthApp[record->AuthAppID], record);
}

void ProductInfoDB::eraseRecord(ProductInfo* record)
{
    auto& byUpid = m_store.get<ByUpid>();
    const auto found = byUpid.find(record->UPID);
    // The pointer is compared too, so a different record stored under the same UPID is not
    // removed.
    if (found != byUpid.end() && *found == record)
        byUpid.erase(found);
    for (std::uint32_t number : record->SNPIDs)
        eraseFrom(m_byNumber, number, record);
    if (record->AuthAppID != 0)
        eraseFrom(m_byAuthApp, record->AuthAppID, record);
}

// Pass the stored record as self when updating, so it may keep its own numbers: if it holds 10 and
// the update lists 10 and 11, only another holder of 11 refuses it. A new record passes null.
bool ProductInfoDB::numbersTakenByOthers(const ProductInfo& record, const ProductInfo* self) const
{
    for (std::uint32_t number : record.SNPIDs) {
        const auto found = m_byNumber.find(number);
        if (found == m_byNumber.end())
            continue;
        for (const ProductInfo* holder : found->second)
            if (holder != self) {
                log("Sanity check failed: duplicate PID " + ZEL::PA::snpidText(number), 1);
                return true;
            }
    }
    return false;
}

// Takes over the record and redirects the caller's pointer: afterwards it names the stored object,
// or is null if the record was refused. The incoming object may be destroyed here, so no other
// copy of its pointer should be used.
void ProductInfoDB::addProductInfo(ProductInfo*& record, bool writeFile)
{
    if (!record) {
        log("ProductInfoDB::addProductInfo: NULL ptr passed", 1);
        return;
    }
    // Asked for every record of a load: texts are made only when their level is logged.
    const bool progress = logs(6);
    if (logs(5))
        log("ProductInfoDB::addProductInfo: " + record->InternalName, 5);
    if (!record->verifyChecksum() && progress)
        log("Checksum verification failed", 6);

    auto refuse = [this, &record] {
        m_pool.release(record);
        record = nullptr;
    };
    auto& byUpid = m_store.get<ByUpid>();
    auto found = byUpid.find(record->UPID);
    if (found == byUpid.end()) {
        if (progress)
            log("UPID not in db yet", 6);
        const int assigned = assignUpid(record);
        if (assigned == 2)
            return refuse();
        if (assigned == 1) {
            // Numbers are checked before anything is stored, so a refused record leaves no trace.
            if (numbersTakenByOthers(*record, nullptr))
                return refuse();
            if (progress) {
                log("adding new product to db: " + record->UPID.toString(), 6);
                log("storing known reg key: " + record->RegKey.resolvedValue, 6);
            }
            m_registryKeys[record->RegKey.resolvedValue] = record;
            insertRecord(record);
            m_knownPids.insert(record->SNPIDs.begin(), record->SNPIDs.end());
            if (writeFile)
                storeProductInfoFile(*record);
            return;
        }
        // The first lookup is out of date: assignUpid may have given this record a stored UPID, or
        // moved the stored record to this one's UPID.
        found = byUpid.find(record->UPID);
        if (found == byUpid.end()) {
            log("Known product without UPID", 1);
            return refuse();
        }
    }

    ProductInfo* stored = *found;
    // Adding an object that is already stored must end here, as the release further down would
    // destroy the stored record itself.
    if (stored == record)
        return;
    // Only a strictly higher version replaces: with 3 stored, 4 is copied in, while 3 or 2 is
    // released and the caller gets the stored record.
    if (stored->version < record->version) {
        log("Product info in db has lower version", 6);
        if (numbersTakenByOthers(*record, stored))
            return refuse();
        log("updating existing product in db: " + record->UPID.toString(), 6);
        // Entries made from the old values go before the copy overwrites them; afterwards, a
        // number missing from the new version could no longer be found for removal.
        for (std::uint32_t number : stored->SNPIDs)
            m_knownPids.erase(number);
        const auto key = m_registryKeys.find(stored->RegKey.resolvedValue);
        // The entry may belong to another record by now, and then it must stay.
        if (key != m_registryKeys.end() && key->second == stored)
            m_registryKeys.erase(key);
        eraseRecord(stored);
        *stored = *record; // keeps the stored object and its Timestamp
        insertRecord(stored);
        m_registryKeys[stored->RegKey.resolvedValue] = stored;
        m_knownPids.insert(stored->SNPIDs.begin(), stored->SNPIDs.end());
        m_pool.release(record);
        record = stored;
        // The record was matched by UPID, so the previous and current UPIDs are equal here; they
        // differ only when assignUpid reports a change.
        tellReplaced(*stored, stored->UPID);
        if (writeFile)
            storeProductInfoFile(*stored);
        return;
    }
    log("Product info with higher version already in db", 6);
    m_pool.release(record);
    record = stored;
}

void ProductInfoDB::tellReplaced(ProductInfo& stored, const UPID& previous)
{
    // A copy: a listener may take itself off while it is told.
    const auto listeners = m_replacedListeners;
    for (const auto& entry : listeners)
        entry.second(stored, previous);
}

std::uint64_t ProductInfoDB::addReplacedListener(ReplacedListener listener)
{
    const std::uint64_t id = m_nextListenerId++;
    m_replacedListeners.emplace(id, std::move(listener));
    return id;
}

// Settles identity through the registry key. Returns 0 when the product is already stored, 1 when
// it is new, and 2 when it must be refused.
int ProductInfoDB::assignUpid(ProductInfo* record)
{
    const auto key = m_registryKeys.find(record->RegKey.resolvedValue);
    ProductInfo* existing = key == m_registryKeys.end() ? nullptr : key->second;
    if (record->UPID.isNull()) {
        if (!existing) {
            log("Generating random UPID", 6);
            try {
                record->UPID = UPID::random();
            } catch (const std::exception&) {
                return 2; // without a random source the record cannot get an identity
            }
            // Marks the UPID as a placeholder, which lets a later record with the same registry
            // key and a real UPID replace it.
            record->upidInvalid = true;
            return 1;
        }
        log("Setting UPID to " + existing->UPID.toString(), 6);
        record->UPID = existing->UPID;
        return 0;
    }
    if (!existing)
        return 1;
    if (existing->upidInvalid) {
        log("Re-setting UPID to " + record->UPID.toString(), 6);
        const UPID previous = existing->UPID;
        // The store and the lists are ordered by UPID, so the record leaves them before the change
        // and re-enters after it. Its registry entry stays valid because the object is the same.
        eraseRecord(existing);
        existing->UPID = record->UPID;
        existing->upidInvalid = false;
        insertRecord(existing);
        tellReplaced(*existing, previous);
        return 0;
    }
    if (existing->UPID != record->UPID) {
        log("Two products with different upids but the same reg-key!", 1);
        return 2;
    }
    return 0;
}

ProductInfo* ProductInfoDB::findProductInfo(const UPID& upid) const
{
    const auto& byUpid = m_store.get<ByUpid>();
    const auto found = byUpid.find(upid);
    return found == byUpid.end() ? nullptr : *found;
}

ProductInfo* ProductInfoDB::findProductInfoBySnpid(std::uint32_t productNumber) const
{
    const auto found = m_byNumber.find(productNumber);
    // The list is in UPID order, so the lowest UPID wins if several records share the number.
    return found == m_byNumber.end() ? nullptr : found->second.front();
}

// An exact family version wins, and 0 falls back to the highest. With versions 2 and 5 stored,
// asking for 2 gives 2, 0 gives 5, and 3 gives null.
ProductInfo* ProductInfoDB::findAuthApp(std::uint32_t authAppId, std::uint32_t familyVersion) const
{
    const auto found = m_byAuthApp.find(authAppId);
    if (found == m_byAuthApp.end())
        return nullptr;
    ProductInfo* highest = nullptr;
    for (ProductInfo* record : found->second) {
        if (record->ProductFamily.Version == familyVersion)
            return record;
        if (!highest || record->ProductFamily.Version > highest->ProductFamily.Version)
            highest = record;
    }
    return familyVersion == 0 ? highest : nullptr;
}

// The list is a snapshot that later adds do not alter, but its pointers are valid only until
// clear() releases the records.
std::vector<ProductInfo*> ProductInfoDB::recordsByInternalName() const
{
    const auto& byName = m_store.get<ByInternalName>();
    return {byName.begin(), byName.end()};
}

std::vector<ProductInfo*> ProductInfoDB::recordsByUpid() const
{
    const auto& byUpid = m_store.get<ByUpid>();
    return {byUpid.begin(), byUpid.end()};
}

} // namespace ZEL::PX3
