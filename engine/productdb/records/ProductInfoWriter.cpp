// Writing a record back into a "Product" element or an engine JSON object.
#include "productdb/records/ProductInfo.h"

#include "productdb/families/ModeCodes.h"
#include "productdb/families/ProductFamilyTable.h"
#include "productdb/values/XmlElements.h"

#include <engine/JSON.h>
#include <engine/JSONProperties.h>
#include <engine/ProductNames.h>

#include <zelxml/Nodes.h>

#include <boost/date_time/posix_time/posix_time.hpp>

namespace ZEL::PX3 {

namespace {

// Raises only a first letter from a to z; an empty text or one that starts otherwise comes back
// unchanged.
std::string capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string typeText(std::uint32_t type) { return capitalised(productTypeName(static_cast<std::int32_t>(type))); }

} // namespace

// Nothing here empties the element first, unlike writeJson, so the caller should pass one without
// children. Most members are skipped when empty or zero, which keeps absent values absent in the
// output.
void ProductInfo::writeXml(xercesc::DOMElement* element) const
{
    if (!element)
        return;
    if (version != 0)
        zelxml::setAttribute(element, "version", zelxml::toText(version));
    if (!hash.empty())
        zelxml::setAttribute(element, "hash", hash);
    // A UPID flagged as invalid is left out just as a null one is, and the rest of the record is
    // still written.
    if (!UPID.isNull() && !upidInvalid)
        addTextChild(element, "UPID", UPID.toString());
    // Written without a check, since the base reader refuses a record that has no name.
    // InternalName follows only when it differs from Name.
    addTextChild(element, "Name", Name);
    if (!InternalName.empty() && InternalName != Name)
        addTextChild(element, "InternalName", InternalName);
    if (Type != 0)
        addTextChild(element, "Type", typeText(Type));
    if (!ProductFamily.Name.empty())
        ProductFamily.writeXml(addChildElement(element, "ProductFamily"));
    if (AuthAppID != 0)
        addTextChild(element, "AuthAppID", zelxml::toText(AuthAppID));
    // Kind 1, the effect, is marked with the "fx" attribute; an id of another kind goes out
    // unmarked. The returned child is tested before the attribute is set on it.
    for (const auto& [kind, id] : PluginIDs)
        if (xercesc::DOMElement* plugin = addTextChild(element, "PluginID", zelxml::toText(id)); plugin && kind == 1)
            zelxml::setAttribute(plugin, "fx", "true");
    ZPLEnabled.writeXml(addChildElement(element, "ZPLEnabled"));
    Relevance.writeXml(element);
    // The name comes from the first application the relevance table gives for a default version
    // number, not from the PoweredBy field. With no application the element is left out.
    const auto& applications = Relevance.applicationsFor(VersionNumber());
    if (!applications.empty())
        addTextChild(element, "PoweredBy", capitalised(productFamilyTable().nameOf(applications.front().family)));
    Visibility.writeXml(element);
    if (!Company.empty())
        addTextChild(element, "Company", Company);
    if (!Vendor.empty())
        addTextChild(element, "Vendor", Vendor);
    if (!Website.empty())
        addTextChild(element, "Website", Website);
    if (Value != 0)
        addTextChild(element, "Value", std::to_string(Value));
    // The class name in the call is needed: an unqualified writeXml would be the virtual one and
    // call itself without end.
    ProductInfoBase::writeXml(element);
    if (HostMode != 0)
        addTextChild(element, "HostMode", capitalised(hostModeName(HostMode)));
    // The flag decides, not the entry list: if no entry has matched, none is written, but once one
    // has, all entries go out with their conditions.
    if (RegKey.hasResolvedValue)
        RegKey.writeXml(element);
    if (!FileExtension.empty())
        addTextChild(element, "FileExtension", FileExtension);
    if (Icon.kind() != ImageSource::None)
        Icon.writeXml(addChildElement(element, "Icon"));
    if (Header.kind() != ImageSource::None)
        Header.writeXml(addChildElement(element, "Header"));
    if (!ProductSpecific.empty()) {
        xercesc::DOMElement* specific = addChildElement(element, "ProductSpecific");
        for (const auto& [key, value] : ProductSpecific) {
            // Keys from JSON need not be XML names; such an entry cannot be written here.
            xercesc::DOMElement* child = addChildElement(specific, key);
            if (!child) {
                log("Product specific key is no valid XML element name, not written: " + key, 1);
                continue;
            }
            value.writeXml(child);
        }
    }
    // Each flavour writes itself into an element of its own, directly under the product and in
    // list order.
    for (const ProductFlavour& flavour : Flavours)
        flavour.writeXml(addChildElement(element, "Flavour"));
}

// Mirrors writeXml member by member, with some differences: AuthAppID and PoweredBy are not
// written here, while Timestamp is, and the flavours and plugin ids are gathered into arrays.
void ProductInfo::writeJson(JSON::Object& object) const
{
    object.clear();
    // Written without a check: a Timestamp that was never set comes out as the text
    // "not-a-date-time".
    object.addString("Timestamp", boost::posix_time::to_simple_string(Timestamp));
    object.addString("Item", "Product");
    if (version != 0)
        object.addNumber("Version", version);
    if (!hash.empty())
        object.addString("hash", hash);
    if (!UPID.isNull() && !upidInvalid)
        object.addString("UPID", UPID.toString());
    object.addString("Name", Name);
    if (!InternalName.empty() && InternalName != Name)
        object.addString("InternalName", InternalName);
    if (Type != 0)
        object.addString("Type", typeText(Type));
    if (!ProductFamily.Name.empty())
        writeObjectMember(object, "ProductFamily", ProductFamily);
    // Written even when it holds its default, as in the XML form.
    writeObjectMember(object, "ZPLEnabled", ZPLEnabled);
    Relevance.writeJson(object);
    Visibility.writeJson(object);
    if (!Company.empty())
        object.addString("Company", Company);
    if (!Vendor.empty())
        object.addString("Vendor", Vendor);
    if (!Website.empty())
        object.addString("Website", Website);
    if (Value != 0)
        object.addNumber("Value", Value);
    // Qualified for the same reason as in writeXml. It must also come after the clear above, which
    // would otherwise remove the base members.
    ProductInfoBase::writeJson(object);
    if (HostMode != 0)
        object.addString("HostMode", capitalised(hostModeName(HostMode)));
    if (RegKey.hasResolvedValue)
        RegKey.writeJson(object);
    if (!FileExtension.empty())
        object.addString("FileExtension", FileExtension);
    if (Icon.kind() != ImageSource::None)
        writePropertyMember(object, "Icon", Icon);
    if (Header.kind() != ImageSource::None)
        writePropertyMember(object, "Header", Header);
    // Any text can be a JSON key, so no entry has to be dropped here as it may be in XML. Each
    // value adds itself to the nested object under its key.
    if (!ProductSpecific.empty()) {
        auto specific = std::make_shared<JSON::Object>();
        for (const auto& [key, value] : ProductSpecific)
            value.writeJson(*specific, key);
        object.addValue("ProductSpecific", specific);
    }
    if (!Flavours.empty()) {
        auto flavours = std::make_shared<JSON::Array>();
        for (const ProductFlavour& flavour : Flavours) {
            auto written = std::make_shared<JSON::Object>();
            flavour.writeJson(*written);
            flavours->append(JSON::Value(written));
        }
        object.addValue("Flavours", flavours);
    }
    // The "fx" member appears only when true: kind 0 with id 1234 gives an object with just "id",
    // kind 1 gives one with "fx" and "id".
    if (!PluginIDs.empty()) {
        auto ids = std::make_shared<JSON::Array>();
        for (const auto& [kind, id] : PluginIDs) {
            auto written = std::make_shared<JSON::Object>();
            if (kind == 1)
                written->addBool("fx", true);
            written->addNumber("id", id);
            ids->append(JSON::Value(written));
        }
        object.addValue("PluginIDs", ids);
    }
}

} // namespace ZEL::PX3
