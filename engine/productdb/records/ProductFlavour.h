#pragma once

#include "productdb/records/ProductInfoBase.h"

namespace ZEL::PX3 {

class ProductInfo;

// An edition of a product: a base record of its own that points back to the record holding it.
class ProductFlavour : public ProductInfoBase {
public:
    explicit ProductFlavour(const ProductInfo* parent = nullptr);

    // The flavour's Value, whatever number is asked.
    std::int32_t valueOfPid(std::uint32_t productNumber) const override;
    // A "Flavour" element / an object of "Flavours": "FlavourValue", "Upgrade", factory libraries,
    // supersessions, then the base members (whose "Value" wins).
    bool readJson(const JSON::Object& object) override;
    bool readXml(const xercesc::DOMElement* element) override;
    // "Name", "Value" unless unset (-1), then the base members.
    void writeJson(JSON::Object& object) const override;
    void writeXml(xercesc::DOMElement* element) const override;

    const ProductInfo* parent = nullptr;

private:
    void readUpgrade(const std::string& text);
};

} // namespace ZEL::PX3
