#pragma once

#include "productdb/records/ProductFlavour.h"
#include "productdb/records/ProductInfoBase.h"
#include "productdb/records/RelevanceTable.h"
#include "productdb/values/ProductFamilyName.h"
#include "productdb/values/ProductSpecificValue.h"
#include "productdb/values/ZPLEnabled.h"

#include <commons/UPID.h>
#include <commons/VersionNumber.h>

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace ZEL::PX3 {

// One product's static description, read from a "Product" element or an engine JSON object with
// "Item" = "Product". Readers never throw; they log (and notify the sink, when there is one) and
// either go on or answer false, which means "not read".
class ProductInfo : public ProductInfoBase {
public:
    ProductInfo();
    ~ProductInfo() override;
    // Copies keep their flavours pointing at themselves; an assignment leaves Timestamp as it was.
    ProductInfo(const ProductInfo& other);
    ProductInfo& operator=(const ProductInfo& other);

    std::int32_t valueOfPid(std::uint32_t productNumber) const override;
    bool readJson(const JSON::Object& object) override;
    bool readXml(const xercesc::DOMElement* element) override;
    // Fills the object (emptied first) / the existing "Product" element.
    void writeJson(JSON::Object& object) const override;
    void writeXml(xercesc::DOMElement* element) const override;
    virtual bool isBundle() const { return Type == 32; }

    // The flavour holding the number, else the record itself when it holds it, else none.
    const ProductInfoBase* flavourOfPid(std::uint32_t productNumber) const;
    // The id of kind 0 (instrument) or 1 (effect); 0 when none.
    std::uint32_t getPluginID(std::uint8_t kind) const;
    // PoweredBy for content and undefined types, else 0.
    std::uint32_t getPoweredBy() const;

    // Part readers, called by readXml / readJson.
    void readProductSpecificXml(const xercesc::DOMElement* element);
    // The JSON readers take their member of the record object, already found (none: nothing).
    void readProductSpecificJson(const JSON::Value* member);
    void readPluginIdsXml(const xercesc::DOMElement* element);
    void readPluginIdsJson(const JSON::Value* member);
    void readZPLEnabledJson(const JSON::Value* member);
    void readFlavoursJson(const JSON::Value* member);
    std::uint32_t readPoweredByXml(const xercesc::DOMElement* element);
    std::uint32_t readPoweredByJson(const JSON::Value* member);

    // 40 lower-case hexadecimal digits of RIPEMD-160 over the record's identifying fields.
    std::string computeChecksum() const;
    // True for an empty hash; else the computed checksum must equal it exactly.
    bool verifyChecksum() const;

    void clear();

    std::uint32_t version = 0;
    bool isFactoryLibraryDummy = false;
    std::uint32_t Type = 0;
    zel::commons::UPID UPID;
    bool upidInvalid = false;
    zel::commons::UPID parentUpid;
    std::string hash;
    ProductFamilyName ProductFamily;
    std::string InternalName;
    std::string Company;
    std::string Vendor;
    std::string Website;
    std::string FileExtension;
    ImageSource Icon;
    ImageSource Header;
    std::uint32_t HostMode = 0;
    std::uint32_t AuthAppID = 0;
    zel::commons::VersionNumber PoweredByVersion;
    PlatformProperty RegKey{"RegKey"};
    Property<std::uint32_t> Visibility{"Visibility"};
    std::map<std::string, ProductSpecificValue> ProductSpecific;
    std::list<ProductFlavour> Flavours;
    std::map<std::uint8_t, std::uint32_t> PluginIDs;
    RelevanceTable Relevance;
    ZEL::PX3::ZPLEnabled ZPLEnabled;
    std::uint32_t PoweredBy = 0;
    boost::posix_time::ptime Timestamp;

private:
    bool readProductMembers(const xercesc::DOMElement* element, const RecordMembers& members);
    void readTimestamp(const JSON::Value& member);
    void checkFlavourNumbers();
    void deriveVisibilityAndRelevance(const xercesc::DOMElement* element, const RecordMembers& members);
    void repointFlavours();
};

// The product-number record of a product: its lowest product number (0 without any).
struct ProductIdRecord {
    std::uint32_t snpid = 0;
};
ProductIdRecord productIdOf(const ProductInfo& record);

} // namespace ZEL::PX3
