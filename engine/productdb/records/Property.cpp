/*
 * Keeps a list of values, each with the condition under which it applies, and picks the one that
 * fits best. The XML and JSON readers append an entry per usable value, the writers put the
 * entries back with their conditions, and bestValue chooses by platform match and weight. readXml
 * and readJson only look the member up and hand over to readXmlChildren and readJsonMember, which
 * callers with an index use directly. PlatformProperty adds a stored result, renewed after each
 * read that finds its member.
 */
#include "productdb/records/Property.h"

#include "productdb/records/PlatformValues.h"
#include "productdb/records/RecordMembers.h"
#include "productdb/values/JsonValues.h"
#include "productdb/values/XmlElements.h"

#include <zelxml/Nodes.h>

#include <engine/ProductNames.h>

#include <cctype>
#include <memory>
#include <utility>

namespace ZEL::PX3 {

namespace {

bool valueFromText(const std::string& text, std::string& out)
{
    out = text;
    return true;
}

bool valueFromText(const std::string& text, std::uint32_t& out) { return parseUnsigned(text, out); }

bool valueFromJson(const JSON::Value& value, std::string& out)
{
    const auto* text = std::get_if<std::string>(&value);
    if (text)
        out = *text;
    return text != nullptr;
}

// Only the number alternative is looked at, so a number given as a JSON string is refused.
bool valueFromJson(const JSON::Value& value, std::uint32_t& out)
{
    const auto* number = std::get_if<double>(&value);
    return number && jsonNumberToUInt32(*number, out);
}

// The setters of the version bounds a condition may carry, in the order they are applied.
using BoundSetter = void (Requirement::*)(const std::string&);
constexpr std::pair<const char*, BoundSetter> bounds[] = {
    {"minVersion", &Requirement::setMinVersion},
    {"maxVersion", &Requirement::setMaxVersion},
    {"minOSVersionWin", &Requirement::setMinOsVersionWin},
    {"maxOSVersionWin", &Requirement::setMaxOsVersionWin},
    {"minOSVersionMac", &Requirement::setMinOsVersionMac},
    {"maxOSVersionMac", &Requirement::setMaxOsVersionMac},
    {"minOSVersionLinux", &Requirement::setMinOsVersionLinux},
    {"maxOSVersionLinux", &Requirement::setMaxOsVersionLinux},
};
constexpr std::size_t boundCount = sizeof bounds / sizeof bounds[0];

// What a conditioned value holds, found in one walk over its few members rather than a search of
// them for each of the dozen names a condition may use.
struct ConditionMembers {
    explicit ConditionMembers(const JSON::Object& object)
    {
        // If a name occurs twice, the later member wins. The stored pointers lead into the object,
        // which must outlive this struct.
        for (const auto& [name, member] : object.members()) {
            if (memberNamed(name, "Value")) {
                value = &member;
            } else if (memberNamed(name, "target")) {
                // A target that is not a string gives null here and so counts as absent; the same
                // holds for the bounds below.
                target = std::get_if<std::string>(&member);
            } else if (memberNamed(name, "platform") || memberNamed(name, "os_max") || memberNamed(name, "os_min")) {
                platform = true;
            } else if (name.size() >= 10) { // the shortest bound's name
                // The length test spares short names this search. "minVersion" and "maxVersion"
                // have exactly 10 characters, so a shorter name added to the table would not be
                // found until that limit is lowered.
                for (std::size_t i = 0; i < boundCount; ++i)
                    if (name == bounds[i].first)
                        bound[i] = std::get_if<std::string>(&member);
            }
        }
    }

    const JSON::Value* value = nullptr;
    const std::string* target = nullptr;
    const std::string* bound[boundCount] = {};
    // Any of the members the platform reader reads.
    bool platform = false;
};

// The JSON form of a condition carries what Requirement::writeJson writes; the platform reader
// alone would drop the targets and the version bounds, so a per-target value written back would
// read as one value for every target.
void readConditionMembers(const JSON::Object& object, const ConditionMembers& members, Requirement& requirement)
{
    // Runs before the target and the bounds, so that these have the last word on whatever the
    // platform reader sets.
    if (members.platform)
        requirement.readPlatformJson(object);
    if (const std::string* target = members.target) {
        const std::string& text = *target;
        // Named targets replace the default mask instead of adding to it; a text without any name
        // leaves 0.
        requirement.targets = 0;
        std::string name;
        // Runs one step past the end, where a space stands in and closes the last name: "ab, cd"
        // yields "ab" at the comma and "cd" at that extra step. Runs of separators give no empty
        // names. The cast is needed because isalnum is undefined for negative char values.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            const char c = i < text.size() ? text[i] : ' ';
            if (std::isalnum(static_cast<unsigned char>(c))) {
                name.push_back(c);
            } else if (!name.empty()) {
                requirement.targets |= static_cast<std::uint32_t>(pluginFormatFromName(name));
                name.clear();
            }
        }
    }
    for (std::size_t i = 0; i < boundCount; ++i)
        if (members.bound[i])
            (requirement.*bounds[i].second)(*members.bound[i]);
}

std::string valueText(const std::string& value) { return value; }
std::string valueText(std::uint32_t value) { return zelxml::toText(value); }

void addJsonValue(JSON::Object& object, const std::string& name, const std::string& value) { object.addString(name, value); }
void addJsonValue(JSON::Object& object, const std::string& name, std::uint32_t value) { object.addNumber(name, value); }

} // namespace

template <typename T>
bool Property<T>::readXml(const xercesc::DOMElement* element)
{
    return readXmlChildren(namedChildren(element, xmlName.c_str()));
}

// True means that an element of this name exists, even if none of them gave a value; false means
// there is none. Entries are appended to those already held.
template <typename T>
bool Property<T>::readXmlChildren(const NamedChildren& children)
{
    const xercesc::DOMElement* child = children.first;
    if (!child)
        return false;
    for (; child; child = children.after(child)) {
        std::string text;
        Entry entry{Requirement(), T{}};
        // An element without text, or whose text does not convert, drops only itself; its siblings
        // are still read.
        if (!elementTextNode(child, text) || !valueFromText(text, entry.value))
            continue;
        if (child->hasAttributes())
            entry.requirement.readXml(child);
        entries.push_back(std::move(entry));
    }
    return true;
}

template <typename T>
bool Property<T>::readJson(const JSON::Object& object)
{
    return readJsonMember(object.find(name));
}

// Takes three shapes: a bare value, one object with a "Value", or an array of such objects. For a
// number property, 5, {"Value": 5} and [{"Value": 5}] each add one entry holding 5. True means
// only that the member was present; an unusable value adds nothing.
template <typename T>
bool Property<T>::readJsonMember(const JSON::Value* value)
{
    if (!value)
        return false;
    auto readEntry = [this](const JSON::Object& conditioned) {
        Entry entry{Requirement(), T{}};
        const ConditionMembers members(conditioned);
        if (!members.value || !valueFromJson(*members.value, entry.value))
            return;
        readConditionMembers(conditioned, members, entry.requirement);
        entries.push_back(std::move(entry));
    };
    if (const auto* object = std::get_if<std::shared_ptr<JSON::Object>>(value)) {
        if (*object)
            readEntry(**object);
    } else if (const auto* array = std::get_if<std::shared_ptr<JSON::Array>>(value)) {
        if (*array) {
            entries.reserve(entries.size() + (*array)->elements.size());
            // Bare values inside an array are passed over, as are null object pointers.
            for (const JSON::Value& element : (*array)->elements)
                if (const auto* conditioned = std::get_if<std::shared_ptr<JSON::Object>>(&element); conditioned && *conditioned)
                    readEntry(**conditioned);
        }
    } else {
        Entry entry{Requirement(), T{}};
        if (valueFromJson(*value, entry.value))
            entries.push_back(std::move(entry));
    }
    return true;
}

template <typename T>
void Property<T>::writeXml(xercesc::DOMElement* parent) const
{
    for (const Entry& entry : entries) {
        xercesc::DOMElement* child = addTextChild(parent, xmlName, valueText(entry.value));
        if (!child)
            return;
        entry.requirement.writeXml(child);
    }
}

template <typename T>
void Property<T>::writeJson(JSON::Object& object) const
{
    if (entries.empty())
        return;
    auto conditioned = [](const Entry& entry) {
        auto member = std::make_shared<JSON::Object>();
        entry.requirement.writeJson(*member);
        addJsonValue(*member, "Value", entry.value);
        return member;
    };
    // A single unrestricted value is written bare, a single restricted one as an object.
    if (entries.size() == 1) {
        if (isUnrestrictedPlatform(entries.front().requirement))
            addJsonValue(object, name, entries.front().value);
        else
            object.addValue(name, conditioned(entries.front()));
        return;
    }
    // Several entries all become objects, even unrestricted ones, because the reader passes over
    // bare values in an array.
    auto array = std::make_shared<JSON::Array>();
    for (const Entry& entry : entries)
        array->append(JSON::Value(conditioned(entry)));
    object.addValue(name, array);
}

// Among matching entries the highest weight wins, and on a tie the later one: weights 1, 3, 3 pick
// the third. The fallback is returned when nothing matches, including for an empty list.
template <typename T>
T Property<T>::bestValue(std::uint32_t targets, const VersionNumber& version, const T& fallback) const
{
    const Entry* best = nullptr;
    unsigned bestWeight = 0;
    for (const Entry& entry : entries) {
        if (!matchesPlatform(entry.requirement, targets, version))
            continue;
        const unsigned weight = platformConditionWeight(entry.requirement);
        if (!best || weight >= bestWeight) {
            best = &entry;
            bestWeight = weight;
        }
    }
    return best ? best->value : fallback;
}

template <typename T>
void Property<T>::set(const T& value)
{
    entries.clear();
    entries.push_back(Entry{Requirement(), value});
}

// The template bodies live in this source, so other sources can link only against these two types.
// A further type also needs its own overloads of the conversion helpers above.
template class Property<std::uint32_t>;
template class Property<std::string>;

// Resolving after the base reader is what keeps resolvedValue in step with the entries. It looks
// at the whole list, including entries from earlier reads.
bool PlatformProperty::readXmlChildren(const NamedChildren& children)
{
    if (!Property<std::string>::readXmlChildren(children))
        return false;
    resolve();
    return true;
}

bool PlatformProperty::readJsonMember(const JSON::Value* value)
{
    if (!Property<std::string>::readJsonMember(value))
        return false;
    resolve();
    return true;
}

void PlatformProperty::resolve()
{
    // Resolved for the application at an unknown version, so an entry with a minimum version never
    // becomes the value here.
    for (const Entry& entry : entries)
        if (matchesPlatform(entry.requirement, 1, VersionNumber())) {
            resolvedValue = bestValue(1, VersionNumber(), resolvedValue);
            hasResolvedValue = true;
            return;
        }
}

// The flag and the value must go along with the entries: resolve does not reset them, and the
// record writers go by the flag.
void PlatformProperty::clear()
{
    Property<std::string>::clear();
    hasResolvedValue = false;
    resolvedValue.clear();
}

} // namespace ZEL::PX3
