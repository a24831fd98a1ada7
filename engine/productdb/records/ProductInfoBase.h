#pragma once

#include "productdb/records/BundleMembers.h"
#include "productdb/records/FactoryLibrary.h"
#include "productdb/records/Property.h"
#include "productdb/records/RecordReporter.h"
#include "productdb/records/Supersession.h"
#include "productdb/values/ImageSource.h"

#include <engine/SupportsLogging.h>

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <set>
#include <string>

namespace ZEL::PX3 {

namespace JSON {
class Object;
}
class RecordMembers;

// What a product and each of its flavours have in common: names, value, product numbers, bundle
// members, binaries, logo, factory libraries and supersessions.
class ProductInfoBase : public SupportsLogging,
                        public SupportsNotification,
                        public SupportsFactoryLibrary,
                        public SupportsSupersession,
                        public RecordReporter {
public:
    ProductInfoBase();
    ~ProductInfoBase() override;
    ProductInfoBase(const ProductInfoBase&) = default;
    ProductInfoBase& operator=(const ProductInfoBase&) = default;

    virtual std::int32_t valueOfPid(std::uint32_t productNumber) const = 0;
    // The base members; false when no "Name" is given for the running platform.
    virtual bool readJson(const JSON::Object& object);
    virtual bool readXml(const xercesc::DOMElement* element);
    // The base members except Name and Value, which the record and the flavour write themselves.
    virtual void writeJson(JSON::Object& object) const;
    virtual void writeXml(xercesc::DOMElement* element) const;

    // The greatest valueOfPid over the own product numbers; -100000 without any.
    std::int32_t highestPidValue() const;
    // The three-character texts of the product numbers, ascending, run together.
    std::string pidsText() const;

    void report(const std::string& text, unsigned level, int severity) const override;
    const std::string& recordName() const override { return Name; }

    std::string Name;
    std::string ShopLink;
    std::int32_t Value = 0;
    std::uint32_t ScanMode = 0;
    std::set<std::uint32_t> SNPIDs;
    BundleMemberTable Members;
    Property<std::string> BinName{"BinName"};
    ImageSource Logo;

protected:
    void clearBase();
    // readJson and readXml on a record whose members are already indexed.
    bool readBaseJson(const RecordMembers& members);
    bool readBaseXml(const xercesc::DOMElement* element, const RecordMembers& members);

private:
    template <typename Source>
    bool readBaseMembers(const Source& source);
};

} // namespace ZEL::PX3
