#pragma once

#include "productdb/infodb/EngineServices.h"
#include "productdb/infodb/MemoryPool.h"
#include "productdb/records/ProductInfo.h"

#include <engine/JSON.h>
#include <engine/SupportsLogging.h>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/multi_index/global_fun.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelxml {
class Document;
}

namespace ZEL::PX3 {

// What the loader knows of one product-info file: its last-write time and MD5 when last read.
struct InfoFileState {
    boost::posix_time::ptime lastWrite; // not-a-date-time until read
    std::string md5; // empty until computed
};

// The engine's store of product-info records, and their loading from product-info files.
//
// One thread at a time: the engine serialises the loads and queries (no lock of its own). Stored
// records stay the same objects while they are stored: an update overwrites one in place.
class ProductInfoDB : public SupportsLogging, public SupportsNotification {
public:
    explicit ProductInfoDB(EngineServices& engine);
    ~ProductInfoDB() override;
    ProductInfoDB(const ProductInfoDB&) = delete;
    ProductInfoDB& operator=(const ProductInfoDB&) = delete;

    // Empties the store, the registry keys, the known numbers and the file states; records go back
    // to the pool. hintsFileSeen stays.
    void clear();

    // Stores the record, or merges it into the stored one of its UPID. The database owns the
    // record from here on: afterwards `record` is the stored object, or null when it was refused
    // (then it is back in the pool).
    void addProductInfo(ProductInfo*& record, bool writeFile);
    // 0 the record now carries a stored record's UPID, 1 it is new, 2 it is refused.
    int assignUpid(ProductInfo* record);
    void tellReplaced(ProductInfo& stored, const zel::commons::UPID& previous);

    ProductInfo* findProductInfo(const zel::commons::UPID& upid) const;
    // The first in UPID order holding the number.
    ProductInfo* findProductInfoBySnpid(std::uint32_t productNumber) const;
    // In UPID order, the first of that AuthAppID whose family version equals `familyVersion`; for 0
    // without such a record, the one with the highest family version (the first of equals).
    ProductInfo* findAuthApp(std::uint32_t authAppId, std::uint32_t familyVersion) const;

    // Writes the record as a new product-info file into the shared product-info folder, under a
    // plain file name made from its Name, never replacing a file.
    bool storeProductInfoFile(const ProductInfo& record);
    // A "ProductHints" document (spec 1.0.16) holding the record.
    bool writeProductInfoFile(const ZEL::GP::Path& target, const ProductInfo& record);

    // Loading (modes: 0 read every file, 1 skip files known and unchanged).
    bool loadProductInfoDB(const std::string& reason);
    bool loadProductInfosFromDirectory(const ZEL::GP::Path& folder, int mode);
    // A file that does not read leaves no file state, so that the next load reads it again.
    bool readProductInfo(const ZEL::GP::Path& file, int mode);
    bool checkFileInfo(const ZEL::GP::Path& file);
    bool readProductHintsHeader(const zelxml::Document& document);
    bool checkEngineVersion(const xercesc::DOMElement* element);
    bool readProductInfoXml(const zelxml::Document& document, const boost::posix_time::ptime& fileTime, ProductInfo** out,
        bool monolith, bool writeFile);
    bool readProductInfoJson(const JSON::Object& object);
    bool readMonolithInfo(const ZEL::GP::Path& container, zelxml::Document& document, zel::commons::VersionNumber& version);

    // Told of each stored record an update has just overwritten in place, or whose made-up UPID has
    // just been replaced by its real one (previous is the id it had before), so that whoever keeps it
    // under its ids, names or numbers can move it. The id given back takes the listener off again.
    using ReplacedListener = std::function<void(ProductInfo& stored, const zel::commons::UPID& previous)>;
    std::uint64_t addReplacedListener(ReplacedListener listener);
    void removeReplacedListener(std::uint64_t id) { m_replacedListeners.erase(id); }

    MemoryPool<ProductInfo>& pool() { return m_pool; }
    EngineServices& engine() { return m_engine; }

    bool hintsFileSeen = false;

    // Views for the product database and tests.
    std::size_t size() const { return m_store.size(); }
    std::vector<ProductInfo*> recordsByInternalName() const;
    std::vector<ProductInfo*> recordsByUpid() const;
    const std::map<std::string, ProductInfo*>& registryKeys() const { return m_registryKeys; }
    const std::set<std::uint32_t>& knownPids() const { return m_knownPids; }
    const std::unordered_map<std::string, InfoFileState>& fileStates() const { return m_fileStates; }

private:
    struct ByUpid {};
    struct ByInternalName {};
    static const zel::commons::UPID& upidOf(const ProductInfo* record) { return record->UPID; }
    static const std::string& internalNameOf(const ProductInfo* record) { return record->InternalName; }
    using Store = boost::multi_index_container<
        ProductInfo*,
        boost::multi_index::indexed_by<
            boost::multi_index::ordered_unique<boost::multi_index::tag<ByUpid>,
                boost::multi_index::global_fun<const ProductInfo*, const zel::commons::UPID&, &ProductInfoDB::upidOf>>,
            boost::multi_index::ordered_non_unique<boost::multi_index::tag<ByInternalName>,
                boost::multi_index::global_fun<const ProductInfo*, const std::string&, &ProductInfoDB::internalNameOf>>>>;

    bool numbersTakenByOthers(const ProductInfo& record, const ProductInfo* self) const;
    void insertRecord(ProductInfo* record);
    void eraseRecord(ProductInfo* record);
    // checkFileInfo, answering the last-write time it read (not-a-date-time when unreadable).
    bool checkFileInfo(const ZEL::GP::Path& file, boost::posix_time::ptime& modified);
    bool readStoredTime(const std::string& text, boost::posix_time::ptime& out) const;

    // By full path; the paths share a long folder prefix, which a hash passes over once where an
    // ordered map's compares would pass over it at every level.
    std::unordered_map<std::string, InfoFileState> m_fileStates;
    Store m_store;
    std::map<std::string, ProductInfo*> m_registryKeys;
    std::set<std::uint32_t> m_knownPids;
    MemoryPool<ProductInfo> m_pool;
    EngineServices& m_engine;
    // Lookups by number and by application id, each list in UPID order.
    std::unordered_map<std::uint32_t, std::vector<ProductInfo*>> m_byNumber;
    std::unordered_map<std::uint32_t, std::vector<ProductInfo*>> m_byAuthApp;
    std::map<std::uint64_t, ReplacedListener> m_replacedListeners;
    std::uint64_t m_nextListenerId = 1;
};

} // namespace ZEL::PX3
