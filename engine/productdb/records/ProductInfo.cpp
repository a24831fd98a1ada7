/*
 * Reads a product record from XML or JSON into one set of fields and answers questions about its
 * numbers, plugin ids and family. Both readers clear the record, check that the input is a
 * product, read the base members and then share one pass for the product's own members. That pass
 * depends on its order: the type is settled before the type-specific part, and flavours are read
 * before their numbers are compared with the record's. Flavours point back at the record holding
 * them, so a copy must set those pointers again. A failed read may leave fields partly filled.
 */
#include "productdb/records/ProductInfo.h"

#include "productdb/families/ModeCodes.h"
#include "productdb/families/ProductFamilyTable.h"
#include "productdb/records/PlatformValues.h"
#include "productdb/records/RecordMembers.h"
#include "productdb/values/JsonValues.h"
#include "productdb/values/TextCase.h"
#include "productdb/values/XmlElements.h"

#include <engine/JSON.h>
#include <engine/JSONProperties.h>
#include <engine/ProductNames.h>

#include <zelxml/Nodes.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <stdexcept>

namespace ZEL::PX3 {

using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

// Type is stored as a plain number cast from productTypeFromName, so these values must agree with
// what that function returns.
enum : std::uint32_t {
    Undefined = 0,
    App = 1,
    Content = 4,
    Plugin = 8,
    Driver = 16,
    Bundle = 32
};

// The last of the children that admits the running system (the single-value rule).
const xercesc::DOMElement* lastPlatformElement(const NamedChildren& children)
{
    const xercesc::DOMElement* last = nullptr;
    for (const auto* child = children.first; child; child = children.after(child))
        if (admitsRunningSystem(child))
            last = child;
    return last;
}

// Each of the children in document order.
template <typename Visit>
void forEachChild(const NamedChildren& children, Visit visit)
{
    for (const auto* child = children.first; child; child = children.after(child))
        visit(child);
}

// There is no bounds check, so the caller must know that at + count lies within the text. The
// target may hold a partial number when this returns false.
bool digitsAt(const std::string& text, std::size_t at, std::size_t count, int& out)
{
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

// "YYYY-MM-DD hh:mm:ss" or "YYYY-Mon-DD hh:mm:ss" read as the date library reads them; false for
// any other form. An impossible date throws as the library's would.
bool plainTimestamp(const std::string& text, std::size_t blank, boost::gregorian::date& date,
    boost::posix_time::time_duration& time)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The length test comes first because the indexing after it relies on it. The blank stands at
    // 10 with a numeric month, as in "2024-01-05 10:20:30", and at 11 with a named one, as in
    // "2024-Jan-05 10:20:30". Counting back from the blank finds the second dash and the day in
    // both forms.
    if (text.size() != blank + 9 || (blank != 10 && blank != 11) || text[4] != '-' || text[blank - 3] != '-')
        return false;
    int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
    if (!digitsAt(text, 0, 4, year) || !digitsAt(text, blank - 2, 2, day))
        return false;
    if (blank == 10) {
        if (!digitsAt(text, 5, 2, month) || month < 1 || month > 12)
            return false;
    } else {
        // The loop ends at the first match because month is then no longer 0; "Sep" at index 8
        // gives 9. Case matters here, so "SEP" is left to the date library.
        for (int m = 0; m < 12 && month == 0; ++m)
            if (text.compare(5, 3, months[m]) == 0)
                month = m + 1;
        if (month == 0)
            return false;
    }
    const std::size_t at = blank + 1;
    // Minutes or seconds above 59 are not refused outright but passed on to the library's parser.
    // Hours are not limited here; readTimestamp checks them for both ways of reading.
    if (text[at + 2] != ':' || text[at + 5] != ':' || !digitsAt(text, at, 2, hours) || !digitsAt(text, at + 3, 2, minutes)
        || !digitsAt(text, at + 6, 2, seconds) || minutes > 59 || seconds > 59)
        return false;
    date = boost::gregorian::date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
        static_cast<unsigned short>(day));
    time = boost::posix_time::time_duration(hours, minutes, seconds);
    return true;
}

// The container a member holds, or none for a member of another kind or none at all.
template <typename Container>
const Container* containerOf(const JSON::Value* member)
{
    // A member that holds a null shared pointer also comes back as null, so callers need only one
    // test.
    const auto* held = member ? std::get_if<std::shared_ptr<Container>>(member) : nullptr;
    return held ? held->get() : nullptr;
}

// Turns a parse failure into a null UPID, so that readProductMembers can treat bad and missing
// identities alike with one isNull test.
UPID upidOrNull(const std::string& text)
{
    try {
        return UPID::fromString(text);
    } catch (const std::exception&) {
        return UPID();
    }
}

} // namespace

ProductInfo::ProductInfo() = default;
ProductInfo::~ProductInfo() = default;

// Assignment keeps the target's own Timestamp, so a new copy has to take the source's in a
// separate step afterwards.
ProductInfo::ProductInfo(const ProductInfo& other)
    : ProductInfoBase(other)
{
    *this = other;
    Timestamp = other.Timestamp;
}

ProductInfo& ProductInfo::operator=(const ProductInfo& other)
{
    if (this == &other)
        return *this;
    // Held across the assignment and put back at the end, so a record that is assigned to keeps
    // its own time while the other fields listed here change.
    const auto timestamp = Timestamp;
    ProductInfoBase::operator=(other);
    version = other.version;
    isFactoryLibraryDummy = other.isFactoryLibraryDummy;
    Type = other.Type;
    UPID = other.UPID;
    upidInvalid = other.upidInvalid;
    parentUpid = other.parentUpid;
    hash = other.hash;
    ProductFamily = other.ProductFamily;
    InternalName = other.InternalName;
    Company = other.Company;
    Vendor = other.Vendor;
    Website = other.Website;
    FileExtension = other.FileExtension;
    Icon = other.Icon;
    Header = other.Header;
    HostMode = other.HostMode;
    AuthAppID = other.AuthAppID;
    PoweredByVersion = other.PoweredByVersion;
    RegKey = other.RegKey;
    Visibility = other.Visibility;
    ProductSpecific = other.ProductSpecific;
    Flavours = other.Flavours;
    PluginIDs = other.PluginIDs;
    Relevance = other.Relevance;
    ZPLEnabled = other.ZPLEnabled;
    PoweredBy = other.PoweredBy;
    Timestamp = timestamp;
    // The copied flavours still point at the source record. Without this step their parent would
    // dangle once that record is destroyed.
    repointFlavours();
    return *this;
}

void ProductInfo::repointFlavours()
{
    for (ProductFlavour& flavour : Flavours)
        flavour.parent = this;
}

// Both readers call this before looking at their input, so even a refused element or object leaves
// an emptied record. A field added to the class needs a reset here and a line in the assignment
// operator, or old data survives a second read.
void ProductInfo::clear()
{
    clearBase();
    version = 0;
    isFactoryLibraryDummy = false;
    Type = 0;
    UPID = zel::commons::UPID();
    upidInvalid = false;
    parentUpid = zel::commons::UPID();
    hash.clear();
    ProductFamily = ProductFamilyName();
    InternalName.clear();
    Company.clear();
    Vendor.clear();
    Website.clear();
    FileExtension.clear();
    Icon.clear();
    Header.clear();
    HostMode = 0;
    AuthAppID = 0;
    PoweredByVersion = VersionNumber();
    RegKey.clear();
    Visibility.clear();
    ProductSpecific.clear();
    Flavours.clear();
    PluginIDs.clear();
    Relevance.clear();
    // ZPLEnabled starts as true, so a record that does not mention it counts as enabled.
    ZPLEnabled.flag = true;
    ZPLEnabled.range = VersionRange();
    PoweredBy = 0;
    Timestamp = boost::posix_time::ptime();
}

// Looks only at flavours, and the first one holding the number wins. 0 is returned for number 0
// and for a number that only the record itself holds, so 0 does not show that the number is
// unknown.
std::int32_t ProductInfo::valueOfPid(std::uint32_t productNumber) const
{
    if (productNumber == 0)
        return 0;
    for (const ProductFlavour& flavour : Flavours)
        if (flavour.SNPIDs.count(productNumber))
            return flavour.Value;
    return 0;
}

// Flavours are asked before the record because checkFlavourNumbers puts their numbers into the
// record's list too; the other way round, the record would hide its flavours. The pointer refers
// into this record and must not be used after its flavours are changed or cleared.
const ProductInfoBase* ProductInfo::flavourOfPid(std::uint32_t productNumber) const
{
    for (const ProductFlavour& flavour : Flavours)
        if (flavour.SNPIDs.count(productNumber))
            return &flavour;
    return SNPIDs.count(productNumber) ? this : nullptr;
}

// The readers store kind 1 for entries marked fx and kind 0 for the others. An id that was never
// declared gives 0.
std::uint32_t ProductInfo::getPluginID(std::uint8_t kind) const
{
    const auto found = PluginIDs.find(kind);
    return found == PluginIDs.end() ? 0 : found->second;
}

// Only content and untyped products report a family; for the other types the answer is 0 whatever
// the field holds.
std::uint32_t ProductInfo::getPoweredBy() const
{
    return Type == Undefined || Type == Content ? PoweredBy : 0;
}

bool ProductInfo::readXml(const xercesc::DOMElement* element)
{
    log("ProductInfo::<<", 5);
    clear();
    if (!element || !zelxml::nameEquals(element, "Product")) {
        log("Not a valid Product node!", 1);
        return false;
    }
    version = unsignedOfText(zelxml::attributeCopy(element, "version"));
    // A missing hash is only logged and does not stop the read.
    if (!zelxml::attributeValue(element, "hash", hash))
        log("No checksum found in product info", 2);
    const RecordMembers members(element);
    if (!readBaseXml(element, members))
        return false;
    return readProductMembers(element, members);
}

bool ProductInfo::readJson(const JSON::Object& object)
{
    log("ProductInfo::<<", 5);
    clear();
    const RecordMembers members(object);
    const JSON::Value* item = members.find("Item");
    // Item must be the string itself; the array form with one entry per platform is not accepted
    // for it.
    const auto* itemText = item ? std::get_if<std::string>(item) : nullptr;
    if (!itemText || *itemText != "Product") {
        log("Not a valid Product object!", 1);
        return false;
    }
    if (const JSON::Value* timestamp = members.find("Timestamp"))
        readTimestamp(*timestamp);
    else
        log("No timestamp in json declaration!", 2);
    version = 0;
    readPlatformValue(members, "Version", version);
    // The hash is taken only when it is directly a string, without a choice by platform.
    if (const JSON::Value* checksum = members.find("hash"); checksum && std::holds_alternative<std::string>(*checksum))
        hash = std::get<std::string>(*checksum);
    if (!readBaseJson(members))
        return false;
    return readProductMembers(nullptr, members);
}

// A bad timestamp never fails the record. Errors thrown while parsing are caught here and logged,
// and Timestamp keeps its value, which after the clear in readJson is not-a-date-time.
void ProductInfo::readTimestamp(const JSON::Value& member)
{
    const auto* found = std::get_if<std::string>(&member);
    if (!found) {
        log("No timestamp in json declaration!", 2);
        return;
    }
    const std::string& text = *found;
    try {
        const std::size_t blank = text.find(' ');
        if (blank == std::string::npos)
            throw std::invalid_argument("no time of day");
        // Year-month-day with the month as a number or an English name; hh:mm:ss[.fraction].
        // The forms every writer uses are read directly; the date library reads any other.
        boost::gregorian::date date;
        boost::posix_time::time_duration time;
        // "2024-02-30 10:00:00" has the plain form, so it does not reach the library's text
        // parser; the date constructor throws and the handler below logs it.
        if (!plainTimestamp(text, blank, date, time)) {
            date = boost::gregorian::from_simple_string(text.substr(0, blank));
            time = boost::posix_time::duration_from_string(text.substr(blank + 1));
        }
        // A time of 24 hours or more would carry the result into a later day, so it is refused.
        // "2024-01-05 24:00:00" therefore leaves no timestamp.
        if (date.is_special() || time.is_special() || time.is_negative() || time.hours() > 23)
            throw std::invalid_argument("not a time");
        Timestamp = boost::posix_time::ptime(date, time);
    } catch (const std::exception&) {
        log("Invalid timestamp in json declaration!", 2);
    }
}

// A null element selects the JSON source; otherwise the members come from the element. The base
// members must have been read already, because Name and Members are used below. False means the
// record is to be refused, while most other problems are only logged or reported.
bool ProductInfo::readProductMembers(const xercesc::DOMElement* element, const RecordMembers& members)
{
    // The part readers are asked only for members the record has.
    const JSON::Object* object = element ? nullptr : &members.object();
    auto has = [&members](const char* name) { return members.has(name); };
    // One generic reader serves both sources, so a member is named once and the overload for its
    // target type does the conversion. The target keeps its earlier value when an XML member is
    // absent.
    auto read = [&](const char* name, auto& out) {
        return element ? readPlatformValue(IndexedElement{element, members}, name, out) : readPlatformValue(members, name, out);
    };
    auto text = [&read](const char* name, std::string& out) { return read(name, out); };
    auto number = [&read](const char* name, std::uint32_t& out) { return read(name, out); };
    auto image = [&read](const char* name, ImageSource& out) { return read(name, out); };

    std::string upidText;
    if (text("UPID", upidText) && !upidText.empty()) {
        UPID = upidOrNull(upidText);
        upidInvalid = false;
    }
    // Reached for absent, empty and malformed text alike. The record is kept and only marked, so
    // users of UPID have to look at upidInvalid.
    if (UPID.isNull()) {
        log("Invalid or no UPID found in product info", 1);
        upidInvalid = true;
    }

    std::string typeName;
    Type = text("Type", typeName) ? static_cast<std::uint32_t>(productTypeFromName(typeName)) : 0;
    // Members come from the base part. A record that has them but no known type is treated as a
    // bundle, which keeps it out of the Undefined branch of the switch.
    if (!Members.empty() && Type == Undefined) {
        log("Detected bundle member declaration for product of undefined type", 7);
        Type = Bundle;
    }

    // Name is set first as the default and is replaced only if an InternalName is found.
    InternalName = Name;
    text("InternalName", InternalName);
    if (has("ProductFamily")) {
        if (!element)
            readPlatformValue(members, "ProductFamily", ProductFamily);
        else if (const auto* family = lastPlatformElement(members.children("ProductFamily")))
            ProductFamily.readXml(family);
    }
    text("Company", Company);
    text("Vendor", Vendor);
    image("Icon", Icon);
    image("Header", Header);

    if (element)
        RegKey.readXmlChildren(members.children(RegKey.xmlName.c_str()));
    else if (!element)
        RegKey.readJsonMember(members.find(RegKey.name.c_str()));
    // A product without a resolved RegKey falls back to its Name, with the flag set so that later
    // users see a resolved value. Drivers are left without one.
    if (!RegKey.hasResolvedValue && Type != Driver) {
        log("No RegKey given for product " + Name, 2);
        RegKey.resolvedValue = Name;
        RegKey.hasResolvedValue = true;
    }
    // For a bundle, BundleValue replaces the Value left by the base members; without Members it is
    // not looked at.
    if (!Members.empty()) {
        std::int32_t bundleValue = 0;
        if (element ? readPlatformValue(IndexedElement{element, members}, "BundleValue", bundleValue)
                    : readPlatformValue(members, "BundleValue", bundleValue))
            Value = bundleValue;
    }

    if (element) {
        // The flavour is created in place with its parent set and then read, and it is taken out
        // again if it refuses the element. A bad flavour is dropped without failing the record.
        forEachChild(members.children("Flavour"), [this](const xercesc::DOMElement* child) {
            Flavours.emplace_back(this);
            if (!Flavours.back().readXml(child))
                Flavours.pop_back();
        });
        if (has("ProductSpecific"))
            readProductSpecificXml(element);
    } else {
        readFlavoursJson(members.find("Flavours"));
        readProductSpecificJson(members.find("ProductSpecific"));
    }
    // Has to run after both ways of reading flavours, since it completes the record's own list of
    // numbers from theirs.
    checkFlavourNumbers();
    if (has("Supersession")) {
        if (element)
            readSupersessionXml(element, *this, Name);
        else
            readSupersessionJson(*object, *this, Name);
    }

    // Untyped products are read like content, and applications take the plugin steps after their
    // HostMode. Bundles, drivers and other types need nothing more from the input here.
    switch (Type) {
    case Undefined:
        report(Name + "- no <Type> tag in product info.", 2, 1);
        [[fallthrough]];
    case Content:
        text("Website", Website);
        if (element) {
            if (has("Relevance"))
                Relevance.readXml(element);
            if (const auto* zpl = members.children("ZPLEnabled").first)
                ZPLEnabled << zpl;
        } else {
            if (const JSON::Value* relevance = members.find("Relevance"))
                Relevance.readJsonMember(relevance);
            readZPLEnabledJson(members.find("ZPLEnabled"));
        }
        // Runs last in this branch because it chooses its direction by whether Relevance was
        // filled above.
        deriveVisibilityAndRelevance(element, members);
        return true;
    case App: {
        std::string mode;
        if (text("HostMode", mode))
            HostMode = hostModeFromName(mode);
    }
        [[fallthrough]];
    case Plugin: {
        if (BinName.entries.empty())
            report("No binary name defined for application " + Name, 1, 2);
        // The family name is the key for the number table, with InternalName standing in when no
        // family is declared.
        const std::string familyKey = ProductFamily.Name.empty() ? InternalName : ProductFamily.Name;
        if (number("AuthAppID", AuthAppID)) {
            // Accepted numbers run from 1 to 2147483648, which is 2^31, both included. 0 and
            // 2147483649 are refused, and this refusal fails the whole record.
            if (AuthAppID < 1 || AuthAppID > 2147483648u) {
                report(Name + " - invalid AuthAppID specified for application", 1, 2);
                return false;
            }
            // A declared number is entered under the same key that the branch below uses to look
            // one up when the record has none.
            productFamilyTable().add(AuthAppID, familyKey);
        } else {
            AuthAppID = productFamilyTable().numberOf(familyKey);
        }
        // The file extension is read only when there is an application number, so without one
        // neither the value nor the warning about it appears.
        if (AuthAppID != 0) {
            text("FileExtension", FileExtension);
            if (FileExtension.empty())
                report(Name + " - no file extension specified for application", 2, 1);
        }
        if (element) {
            if (has("PluginID"))
                readPluginIdsXml(element);
            forEachChild(members.children("FactoryLibrary"), [this](const xercesc::DOMElement* library) { readFactoryLibraryXml(library); });
        } else {
            readPluginIdsJson(members.find("PluginIDs"));
            if (has("FactoryLibrary"))
                readFactoryLibraryJson(*object);
        }
        return true;
    }
    case Bundle:
        if (Members.empty())
            report(Name + "- no bundle members defined for bundle product", 2, 1);
        return true;
    default:
        return true;
    }
}

void ProductInfo::checkFlavourNumbers()
{
    // The insertion is both the test and the repair: a number missing from the record's list is
    // added and reported. With record numbers 10 and 11 and flavour numbers 11 and 12, only 12 is
    // reported. If a second flavour also has 12, it is already present and gives no second report.
    for (const ProductFlavour& flavour : Flavours)
        for (std::uint32_t number : flavour.SNPIDs)
            if (SNPIDs.insert(number).second)
                report(Name + " - Sanity check failed: Flavour PID not in parent PID list: " + std::to_string(number), 1, 2);
}

// Relevance and Visibility describe the same thing in two forms, and whichever is declared fills
// in the other. A declared Relevance has precedence: the method then returns before PoweredBy and
// Visibility are read from the input.
void ProductInfo::deriveVisibilityAndRelevance(const xercesc::DOMElement* element, const RecordMembers& members)
{
    if (!Relevance.empty()) {
        const auto& applications = Relevance.applicationsFor(VersionNumber());
        const VersionRange range = Relevance.rangeFor(VersionNumber());
        std::uint32_t bits = 0;
        // A native application of family 7 followed by a plain one of family 5 sets bit 1 and then
        // bit 2, so Visibility gets 3 and PoweredBy becomes 7. With several native applications
        // the last one sets PoweredBy.
        for (const RelevantApplication& application : applications) {
            if (application.nativeContent) {
                bits |= 1;
                PoweredBy = application.family;
            }
            if (application.family == 5)
                bits |= 2;
            else if (application.family == 10)
                bits |= 4;
        }
        Requirement standalone(1, range.min, range.max);
        Visibility.entries.push_back({standalone, bits});
        // Without a native application to name the family, the first one listed supplies it.
        if (PoweredBy == 0 && !applications.empty())
            PoweredBy = applications.front().family;
        return;
    }
    // Must come before the loop over Visibility, because entries with bit 1 are added to Relevance
    // under this family.
    PoweredBy = !members.has("PoweredBy") ? 0 : element ? readPoweredByXml(element)
                                                        : readPoweredByJson(members.find("PoweredBy"));
    if (element)
        Visibility.readXmlChildren(members.children(Visibility.xmlName.c_str()));
    else if (!element)
        Visibility.readJsonMember(members.find(Visibility.name.c_str()));
    // The reverse direction: with PoweredBy 7, an entry of value 3 adds a native application of
    // family 7 and a plain one of family 5 for the same range. An entry of value 0 adds nothing.
    for (const auto& entry : Visibility.entries) {
        if (entry.value == 0)
            continue;
        VersionRange range;
        range.min = entry.requirement.minVersion;
        range.max = entry.requirement.maxVersion;
        // The range is normalised before it is used, as the bounds are copied straight from the
        // requirement.
        range.normalise();
        if (entry.value & 1)
            Relevance.add(range, RelevantApplication{PoweredBy, VersionRange(), true});
        if (entry.value & 2)
            Relevance.add(range, RelevantApplication{5, VersionRange(), false});
    }
}

std::uint32_t ProductInfo::readPoweredByXml(const xercesc::DOMElement* element)
{
    if (!Relevance.empty())
        return 0;
    const xercesc::DOMElement* poweredBy = firstChildElement(element, "PoweredBy");
    if (!poweredBy)
        return 0;
    std::string key;
    // An Engine child marks the structured form, where the name and an optional version stand in
    // children of the first PoweredBy element. In the plain form the name is the text of PoweredBy
    // itself, and the last element admitted for the running system is used.
    if (firstChildElement(poweredBy, "Engine")) {
        readPlatformText(poweredBy, "Engine", key);
        std::string versionText;
        if (readPlatformText(poweredBy, "Version", versionText))
            PoweredByVersion = VersionNumber::fromString(asciiPrefix(versionText));
    } else {
        readPlatformText(element, "PoweredBy", key);
    }
    return productFamilyTable().numberOf(key);
}

// A member without a usable string gives 0 and the family table is not asked.
std::uint32_t ProductInfo::readPoweredByJson(const JSON::Value* member)
{
    if (!Relevance.empty())
        return 0;
    std::string key;
    return readPlatformValue(member, key) ? productFamilyTable().numberOf(key) : 0;
}

void ProductInfo::readProductSpecificXml(const xercesc::DOMElement* element)
{
    const xercesc::DOMElement* specific = firstChildElement(element, "ProductSpecific");
    if (!specific)
        return;
    for (const xercesc::DOMNode* child = specific->getFirstChild(); child; child = child->getNextSibling()) {
        // Text and comment nodes stand between the elements, and the cast below is valid only for
        // element nodes.
        if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
            continue;
        ProductSpecificValue value;
        if (value.readXml(static_cast<const xercesc::DOMElement*>(child), *this))
            ProductSpecific.insert_or_assign(zelxml::nodeName(child), value);
    }
}

void ProductInfo::readProductSpecificJson(const JSON::Value* member)
{
    const JSON::Object* specific = containerOf<JSON::Object>(member);
    if (!specific)
        return;
    // The member's key becomes the entry's key, and a member that cannot be read is left out
    // without failing the rest.
    for (const std::string& key : specific->memberOrder()) {
        ProductSpecificValue value;
        if (value.readJson(*specific, key))
            ProductSpecific.insert_or_assign(key, value);
    }
}

void ProductInfo::readPluginIdsXml(const xercesc::DOMElement* element)
{
    for (const auto* child = firstChildElement(element, "PluginID"); child; child = nextSiblingElement(child, "PluginID")) {
        std::string fx;
        // The fx attribute is compared without regard to case; a missing attribute or any other
        // text gives kind 0.
        const std::uint8_t kind = zelxml::attributeValue(child, "fx", fx) && lowerCaseCopy(fx) == "true" ? 1 : 0;
        std::uint32_t id = 0;
        // The whole text must be a number, so "12a" is skipped and not read as 12. Since emplace
        // does not overwrite, an id already held for the kind stays.
        if (parseUnsigned(elementText(child), id))
            PluginIDs.emplace(kind, id);
    }
}

void ProductInfo::readPluginIdsJson(const JSON::Value* member)
{
    const JSON::Array* ids = containerOf<JSON::Array>(member);
    if (!ids)
        return;
    for (std::size_t i = 0; i < ids->size(); ++i) {
        std::shared_ptr<JSON::Object> entry;
        // Entries that are not objects are passed over, and the rest of the array is still read.
        if (!ids->getObject(i, entry) || !entry)
            continue;
        bool fx = false;
        const std::uint8_t kind = entry->getBool("fx", fx) && fx ? 1 : 0;
        std::uint32_t id = 0;
        if (jsonUInt32Member(*entry, "id", id))
            PluginIDs.emplace(kind, id);
    }
}

void ProductInfo::readZPLEnabledJson(const JSON::Value* member)
{
    // Any member that is not an object leaves the default set by clear.
    if (const JSON::Object* zpl = containerOf<JSON::Object>(member))
        ZPLEnabled.readJson(*zpl);
}

void ProductInfo::readFlavoursJson(const JSON::Value* member)
{
    const JSON::Array* flavours = containerOf<JSON::Array>(member);
    if (!flavours)
        return;
    for (std::size_t i = 0; i < flavours->size(); ++i) {
        std::shared_ptr<JSON::Object> entry;
        if (!flavours->getObject(i, entry) || !entry)
            continue;
        // Created in place with its parent and removed again on failure, as on the XML side, so
        // Flavours holds only entries that were read successfully.
        Flavours.emplace_back(this);
        if (!Flavours.back().readJson(*entry))
            Flavours.pop_back();
    }
}

ProductIdRecord productIdOf(const ProductInfo& record)
{
    // The first number in the record's list stands for the product, and 0 when the list is empty.
    // The test is needed because begin() of an empty container must not be dereferenced.
    return ProductIdRecord{record.SNPIDs.empty() ? 0u : *record.SNPIDs.begin()};
}

} // namespace ZEL::PX3
