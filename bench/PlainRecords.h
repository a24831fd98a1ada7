/*
 * Reads a whole record from either of two sources, an XML element tree or a JSON object, by
 * walking it depth first and copying every name and string. Both walks pass each name with its
 * text to convertText, which asks conversionOf for the kind of conversion and adds a trace of the
 * result to a Converted. The caller owns the output vectors and the Converted, and the walks only
 * append to them. Text that a throwing parser rejects adds nothing to the sum and does not stop
 * the walk.
 */
#pragma once

// The plain work a product-info record reader cannot skip, for the floors of the record and load
// benchmarks: every element's (member's) name, attributes and text copied into strings as the walk
// does, plus the conversions a record holds its values in: identifiers and versions parsed, product
// numbers split into a set, pictures decoded, type and mode names lower-cased and mapped, family
// keys looked up, numbers and the timestamp parsed, and each element's platform condition tested.
#include "PlainWalks.h"

#include "productdb/families/ProductFamilyTable.h"
#include "productdb/values/XmlElements.h"

#include <commons/UPID.h>
#include <commons/VersionNumber.h>
#include <engine/ProductNames.h>
#include <engine/Requirement.h>
#include <engine/SNPID.h>
#include <gp/Text.h>
#include <oslayer/AsciiText.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace plain {

// What the conversions produce, kept so that none of them can be left out by the optimiser.
struct Converted {
    // Emptied by clear(), while sum runs on over all the records read. The sum has no meaning of
    // its own, and as an unsigned number it may wrap without harm.
    std::set<std::uint32_t> numbers;
    std::uint64_t sum = 0;
    void clear()
    {
        numbers.clear();
    }
};

inline void convertVersion(const std::string& text, Converted& out)
{
    // Adds 1 for a null version and 0 for another; either way the text has to be parsed to know.
    out.sum += zel::commons::VersionNumber::fromString(text).isNull();
}

enum class Conversion {
    None,
    Upid,
    Numbers,
    Data,
    Type,
    Mode,
    Family,
    Number,
    Version,
    Timestamp
};

// The conversion of a name, told apart by length first so that a name costs one or two compares.
inline Conversion conversionOf(const std::string& name)
{
    auto is = [&name](const char* text) { return name.compare(text) == 0; };
    // A new name must go under the case of its exact length, or it is never compared and gets
    // None. Compares are case-sensitive.
    switch (name.size()) {
    case 4:
        return is("UPID") ? Conversion::Upid : is("Data") ? Conversion::Data
            : is("Type")                                  ? Conversion::Type
            : is("Size")                                  ? Conversion::Number
                                                          : Conversion::None;
    case 5:
        // The two spellings differ in kind: "value" is looked up as a family, "Value" is parsed as
        // a number.
        return is("SNPID") ? Conversion::Numbers : is("value") ? Conversion::Family
            : is("Value")                                      ? Conversion::Number
                                                               : Conversion::None;
    case 6:
        return is("Engine") ? Conversion::Family : Conversion::None;
    case 7:
        // "Version" is a plain number here, unlike "minVersion" and "maxVersion" below, which are
        // parsed as dotted-style version values by convertVersion.
        return is("Version") ? Conversion::Number : Conversion::None;
    case 8:
        return is("ScanMode") || is("HostMode") ? Conversion::Mode : is("PluginID") ? Conversion::Number
                                                                                    : Conversion::None;
    case 9:
        return is("PoweredBy") ? Conversion::Family : is("AuthAppID") ? Conversion::Number
            : is("Timestamp")                                         ? Conversion::Timestamp
                                                                      : Conversion::None;
    case 10:
        return is("Visibility") ? Conversion::Number : is("minVersion") || is("maxVersion") ? Conversion::Version
                                                                                            : Conversion::None;
    case 11:
        return is("Application") ? Conversion::Family : is("BundleValue") ? Conversion::Number
                                                                          : Conversion::None;
    case 12:
        return is("FlavourValue") ? Conversion::Number : Conversion::None;
    default:
        return Conversion::None;
    }
}

// The value of a named element or string member, converted as the record holds it.
inline void convertText(const std::string& name, const std::string& text, Converted& out)
{
    switch (conversionOf(name)) {
    case Conversion::None:
        break;
    case Conversion::Upid:
        try {
            // One byte is enough to make the parsed identifier count as used. A text that fails to
            // parse is skipped by the handler.
            out.sum += zel::commons::UPID::fromString(text).bytes()[0];
        } catch (const std::exception&) {
        }
        break;
    case Conversion::Numbers:
        // Each group of three characters is one product number. A remainder of one or two is left
        // out: "ABCDE" gives only "ABC", since 3 + 3 is more than 5. The set drops duplicates.
        for (std::size_t at = 0; at + 3 <= text.size(); at += 3)
            out.numbers.insert(ZEL::PA::snpidFromText(text.substr(at, 3)));
        break;
    case Conversion::Data:
        try {
            out.sum += ::base64Decode(text).size();
        } catch (const std::exception&) {
        }
        break;
    case Conversion::Type:
        // Lower-cased first, because the name is looked up in that form.
        out.sum += static_cast<std::uint32_t>(ZEL::PX3::productTypeFromName(zel::os::asciiLower(text)));
        break;
    case Conversion::Mode:
        out.sum += zel::os::asciiLower(text).size();
        break;
    case Conversion::Family:
        out.sum += ZEL::PX3::productFamilyTable().numberOf(text);
        break;
    case Conversion::Number:
        out.sum += ZEL::PX3::unsignedOfText(text);
        break;
    case Conversion::Version:
        convertVersion(text, out);
        break;
    case Conversion::Timestamp: {
        // "YYYY-MM-DD hh:mm:ss" or "YYYY-Mon-DD hh:mm:ss", read by hand.
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const std::size_t blank = text.find(' ');
        // The blank's place tells the two forms apart: 10 for a numeric month, 11 for a named one.
        // Together with the exact length, blank + 9, this keeps every fixed offset used below
        // inside the text. A missing blank is tested first, as npos + 9 would wrap round.
        if (blank == std::string::npos || text.size() != blank + 9 || (blank != 10 && blank != 11))
            break;
        // Does not check that the characters are digits, so the value of other text is arbitrary.
        auto digits = [&text](std::size_t at, std::size_t count) {
            int value = 0;
            for (std::size_t i = at; i < at + count; ++i)
                value = value * 10 + (text[i] - '0');
            return value;
        };
        // Stays 0 when no month name matches; the date constructor then throws and the handler
        // skips the timestamp.
        int month = 0;
        if (blank == 10)
            month = digits(5, 2);
        else
            for (int m = 0; m < 12 && month == 0; ++m)
                if (text.compare(5, 3, months[m]) == 0)
                    month = m + 1;
        try {
            // For "2017-Mar-05 14:20:31" the blank is at 11, the month is 3, the day is read at 9
            // and the time at 12, 15 and 18, so 31 is added to the sum. With a numeric month the
            // blank is at 10 and the day is read at 8.
            const boost::posix_time::ptime time(
                boost::gregorian::date(static_cast<unsigned short>(digits(0, 4)), static_cast<unsigned short>(month),
                    static_cast<unsigned short>(digits(blank - 2, 2))),
                boost::posix_time::time_duration(digits(blank + 1, 2), digits(blank + 4, 2), digits(blank + 7, 2)));
            out.sum += time.time_of_day().seconds();
        } catch (const std::exception&) {
        }
        break;
    }
    }
}

// walkElement with the conversions.
inline void readElement(const xercesc::DOMElement* element, std::vector<std::string>& out, Converted& converted)
{
    // The answer is only added to the sum. An element that is not admitted is still read in full,
    // children included.
    converted.sum += ZEL::PX3::admitsRunningSystem(element);
    std::string name = zelxml::nodeName(element);
    std::string text;
    zelxml::ElementCursor::text(element, text);
    // Must come before the two moves below, which leave name and text without their contents.
    convertText(name, text, converted);
    out.push_back(std::move(name));
    out.push_back(std::move(text));
    const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
    for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
        std::string attribute = zelxml::nodeName(attributes->item(i));
        std::string value = zelxml::attributeCopy(element, attribute);
        // Attributes get two conversions only: "minVersion" and "maxVersion" as versions,
        // lower-case "version" as a number. Other attributes are just copied, even where
        // conversionOf knows their name.
        if (conversionOf(attribute) == Conversion::Version)
            convertVersion(value, converted);
        else if (attribute.size() == 7 && attribute == "version")
            converted.sum += ZEL::PX3::unsignedOfText(value);
        out.push_back(std::move(attribute));
        out.push_back(std::move(value));
    }
    // Text and comment nodes are passed over; recursion goes one level deeper per nested element.
    for (const xercesc::DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE)
            readElement(static_cast<const xercesc::DOMElement*>(child), out, converted);
}

// Declared ahead because readObject and readValue call each other.
inline void readValue(const std::string& name, const ZEL::PX3::JSON::Value& value, std::vector<std::string>& strings,
    double& numbers, Converted& converted);

// walkObject with the conversions.
inline void readObject(const ZEL::PX3::JSON::Object& object, std::vector<std::string>& strings, double& numbers,
    Converted& converted)
{
    for (const auto& [name, value] : object.members()) {
        strings.push_back(name);
        readValue(name, value, strings, numbers, converted);
    }
}

inline void readValue(const std::string& name, const ZEL::PX3::JSON::Value& value, std::vector<std::string>& strings,
    double& numbers, Converted& converted)
{
    if (const auto* text = std::get_if<std::string>(&value)) {
        convertText(name, *text, converted);
        strings.push_back(*text);
    } else if (const auto* number = std::get_if<double>(&value)) {
        // JSON numbers are summed apart from converted.sum and need no conversion by name.
        numbers += *number;
    } else if (const auto* object = std::get_if<std::shared_ptr<ZEL::PX3::JSON::Object>>(&value)) {
        readObject(**object, strings, numbers, converted);
    } else if (const auto* array = std::get_if<std::shared_ptr<ZEL::PX3::JSON::Array>>(&value)) {
        // Elements have no name of their own, so each is converted under the name of the member
        // that holds the array.
        for (const auto& element : (*array)->elements)
            readValue(name, element, strings, numbers, converted);
    }
}

} // namespace plain
