/*
 * Reads conditions on format, version, platform and system from XML attributes or JSON members,
 * writes them back and tests them. Both notations share readAttributes and writeAttributes, which
 * see just a function that looks up or stores a named text. A filled Requirement is tested by
 * matchesPlatform and matchesOsVersion, while matchesPlatformXml and matchesPlatformJson test the
 * attributes directly without building one. A null upper version means no limit, targets 255 means
 * all formats and platform 0 means any platform; 1, 2 and 3 are Windows, Mac and Linux.
 */
#include "engine/Requirement.h"

#include "engine/ProductNames.h"

#include <gp/SystemInfo.h>
#include <gp/Text.h>
#include <zelxml/Nodes.h>

#include <cctype>
#include <functional>

namespace ZEL::PX3 {

// The version is worked out once per process, at the first call, and later calls return the same
// object. Just major and minor are taken over; the other parts keep their defaults.
const VersionNumber& runningOsVersion()
{
    static const VersionNumber running = [] {
        if (!ZEL::GP::SystemInfo::facts().osVersionKnown)
            ZEL::GP::getOsVersion();
        // The facts are fetched again here because the call above may have filled them in.
        const VersionNumber& os = ZEL::GP::SystemInfo::facts().osVersion;
        VersionNumber version;
        version.major = os.major;
        version.minor = os.minor;
        return version;
    }();
    return running;
}

VersionNumber requirementVersion(const std::string& text)
{
    return VersionNumber::fromString(ZEL::GP::stripNonAscii(text));
}

namespace {

// The bound set last wins and drags the other along, so the range is never left reversed. With 5
// to 8, a new lower bound of 10 gives 10 to 10. An upper bound that is null stays null, since it
// means no limit.
void setLower(VersionNumber& lower, VersionNumber& upper, const std::string& text)
{
    lower = requirementVersion(text);
    if (!upper.isNull() && lower > upper)
        upper = lower;
}

// The mirror of setLower: with 5 to 8, a new upper bound of 3 gives 3 to 3. A text that yields a
// null version lifts the limit and leaves the lower bound alone.
void setUpper(VersionNumber& upper, VersionNumber& lower, const std::string& text)
{
    upper = requirementVersion(text);
    if (!upper.isNull() && lower > upper)
        lower = upper;
}

} // namespace

// Stores the bounds as given; the setters are what keep a range in order. The running version is
// copied into each object, and its function needs the full name because the member of the same
// name hides it.
Requirement::Requirement(std::uint32_t targets, const VersionNumber& minVersion, const VersionNumber& maxVersion,
    std::int32_t platform, const VersionNumber& minOsVersionWin,
    const VersionNumber& maxOsVersionWin, const VersionNumber& minOsVersionMac,
    const VersionNumber& maxOsVersionMac, const VersionNumber& minOsVersionLinux,
    const VersionNumber& maxOsVersionLinux)
    : targets(targets)
    , minVersion(minVersion)
    , maxVersion(maxVersion)
    , platform(platform)
    , minOsVersionWin(minOsVersionWin)
    , maxOsVersionWin(maxOsVersionWin)
    , minOsVersionMac(minOsVersionMac)
    , maxOsVersionMac(maxOsVersionMac)
    , minOsVersionLinux(minOsVersionLinux)
    , maxOsVersionLinux(maxOsVersionLinux)
    , runningOsVersion(ZEL::PX3::runningOsVersion())
{
}

void Requirement::setMinVersion(const std::string& text) { setLower(minVersion, maxVersion, text); }
void Requirement::setMaxVersion(const std::string& text) { setUpper(maxVersion, minVersion, text); }
void Requirement::setMinOsVersionWin(const std::string& text) { setLower(minOsVersionWin, maxOsVersionWin, text); }
void Requirement::setMaxOsVersionWin(const std::string& text) { setUpper(maxOsVersionWin, minOsVersionWin, text); }
void Requirement::setMinOsVersionMac(const std::string& text) { setLower(minOsVersionMac, maxOsVersionMac, text); }
void Requirement::setMaxOsVersionMac(const std::string& text) { setUpper(maxOsVersionMac, minOsVersionMac, text); }
void Requirement::setMinOsVersionLinux(const std::string& text) { setLower(minOsVersionLinux, maxOsVersionLinux, text); }
void Requirement::setMaxOsVersionLinux(const std::string& text) { setUpper(maxOsVersionLinux, minOsVersionLinux, text); }

// Platform 0 sets the bound for all three systems, 1 to 3 for one of them, and another number
// changes nothing.
void Requirement::setMinOsVersion(const std::string& text, std::int32_t platform)
{
    if (platform == 0 || platform == 1)
        setMinOsVersionWin(text);
    if (platform == 0 || platform == 2)
        setMinOsVersionMac(text);
    if (platform == 0 || platform == 3)
        setMinOsVersionLinux(text);
}

void Requirement::setMaxOsVersion(const std::string& text, std::int32_t platform)
{
    if (platform == 0 || platform == 1)
        setMaxOsVersionWin(text);
    if (platform == 0 || platform == 2)
        setMaxOsVersionMac(text);
    if (platform == 0 || platform == 3)
        setMaxOsVersionLinux(text);
}

namespace {

// Words end at whitespace or punctuation, so "VST, AAX64" gives 2 | 64 = 66. Unknown words add no
// bit, and a text without a known word gives 0, which matches no format.
std::uint32_t targetsFromText(const std::string& text)
{
    std::uint32_t mask = 0;
    std::string word;
    auto flush = [&] {
        if (!word.empty())
            mask |= std::uint32_t(pluginFormatFromName(word));
        word.clear();
    };
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isspace(byte) || std::ispunct(byte))
            flush();
        else
            word += c;
    }
    // The last word has no separator after it and would be lost without this call.
    flush();
    return mask;
}

// A single format and 255 by their names; a combination as the names of its bits.
std::string targetsText(std::uint32_t mask)
{
    // A mask of 66 has no name of its own, so the loop below joins the names of its bits, lowest
    // first, into "VST AAX64", which targetsFromText reads back as 66. Zero and values above 255
    // give an empty text.
    std::string name = pluginFormatName(std::int32_t(mask));
    if (!name.empty() || mask == 0 || mask > 255)
        return name;
    for (std::uint32_t bit = 1; bit <= 128; bit <<= 1) {
        if ((mask & bit) == 0)
            continue;
        if (!name.empty())
            name += ' ';
        name += pluginFormatName(std::int32_t(bit));
    }
    return name;
}

using Attribute = std::function<bool(const char* name, std::string& value)>;

// An attribute the lookup does not find leaves its field as it was. The order matters: each setter
// may move the opposite bound, and platform has to be known before os_max and os_min are read.
void readAttributes(Requirement& requirement, const Attribute& attribute)
{
    std::string value;
    if (attribute("target", value))
        requirement.targets = targetsFromText(value);
    if (attribute("minVersion", value))
        requirement.setMinVersion(value);
    if (attribute("maxVersion", value))
        requirement.setMaxVersion(value);
    if (attribute("platform", value))
        platformFromName(requirement, value);
    if (attribute("minOSVersionWin", value))
        requirement.setMinOsVersionWin(value);
    if (attribute("maxOSVersionWin", value))
        requirement.setMaxOsVersionWin(value);
    if (attribute("minOSVersionMac", value))
        requirement.setMinOsVersionMac(value);
    if (attribute("maxOSVersionMac", value))
        requirement.setMaxOsVersionMac(value);
    if (attribute("minOSVersionLinux", value))
        requirement.setMinOsVersionLinux(value);
    if (attribute("maxOSVersionLinux", value))
        requirement.setMaxOsVersionLinux(value);
    // These two apply to the platform read above and override the bounds set so far. As os_min
    // comes last, it wins a conflict: os_max 6 with os_min 10 ends as 10 to 10.
    if (attribute("os_max", value))
        requirement.setMaxOsVersion(value, requirement.platform);
    if (attribute("os_min", value))
        requirement.setMinOsVersion(value, requirement.platform);
}

using Writer = std::function<void(const char* name, const std::string& value)>;

// Leaves out whatever does not restrict, so an unrestricted requirement writes no attribute at
// all.
void writeAttributes(const Requirement& requirement, const Writer& write)
{
    auto bound = [&](const char* name, const VersionNumber& version) {
        if (!version.isNull())
            write(name, version.toString(4));
    };
    if (requirement.targets != 255)
        write("target", targetsText(requirement.targets));
    bound("minVersion", requirement.minVersion);
    bound("maxVersion", requirement.maxVersion);
    // platformFromName ignores case, so these spellings read back as the same numbers. Platform 0
    // is left out, as it is no condition.
    if (requirement.platform == 1)
        write("platform", "Win");
    else if (requirement.platform == 2)
        write("platform", "Mac");
    else if (requirement.platform == 3)
        write("platform", "Linux");
    bound("minOSVersionWin", requirement.minOsVersionWin);
    bound("maxOSVersionWin", requirement.maxOsVersionWin);
    bound("minOSVersionMac", requirement.minOsVersionMac);
    bound("maxOSVersionMac", requirement.maxOsVersionMac);
    // A Linux condition keeps its own range, so that it reads back as written.
    if (requirement.platform == 3) {
        bound("minOSVersionLinux", requirement.minOsVersionLinux);
        bound("maxOSVersionLinux", requirement.maxOsVersionLinux);
    }
}

// A missing attribute is no condition, and those present must all hold, so minOSVersion and
// minOSVersionWin can both reject. The limits are inclusive: a running 10.0 passes a minimum and a
// maximum of 10.0. The platform names are compared with their case.
bool matchesPlatformAttributes(const VersionNumber& running, const Attribute& attribute)
{
    std::string value;
    if (attribute("platform", value) && !value.empty() && value != "PC" && value != "All")
        return false;
    if (attribute("minOSVersion", value) && running < requirementVersion(value))
        return false;
    if (attribute("maxOSVersion", value) && running > requirementVersion(value))
        return false;
    if (attribute("minOSVersionWin", value) && running < requirementVersion(value))
        return false;
    if (attribute("maxOSVersionWin", value) && running > requirementVersion(value))
        return false;
    return true;
}

// The returned function keeps just the pointer, so it must not be used after the element is gone;
// jsonMembers holds its object by reference in the same way.
Attribute xmlAttributes(const xercesc::DOMNode* element)
{
    return [element](const char* name, std::string& value) { return zelxml::attributeValue(element, name, value); };
}

Attribute jsonMembers(const JSON::Object& object)
{
    return [&object](const char* name, std::string& value) { return object.getString(name, value); };
}

} // namespace

void Requirement::readXml(const xercesc::DOMNode* element)
{
    if (element != nullptr)
        readAttributes(*this, xmlAttributes(element));
}

// Reads the platform and the two system bounds and leaves the other fields alone. The platform
// comes first, because the bounds go to the range it selects; without one, the platform already
// stored decides.
void Requirement::readPlatformJson(const JSON::Object& object)
{
    std::string value;
    if (object.getString("platform", value)) {
        // The last underscore and what follows are cut off, so "win_x64" becomes "win" and selects
        // platform 1.
        const std::size_t underscore = value.rfind('_');
        if (underscore != std::string::npos)
            value.erase(underscore);
        platformFromName(*this, value);
    }
    if (object.getString("os_max", value))
        setMaxOsVersion(value, platform);
    if (object.getString("os_min", value))
        setMinOsVersion(value, platform);
}

void Requirement::writeXml(xercesc::DOMElement* element) const
{
    if (element == nullptr)
        return;
    writeAttributes(*this, [element](const char* name, const std::string& value) {
        zelxml::setAttribute(element, name, value);
    });
}

void Requirement::writeJson(JSON::Object& object) const
{
    writeAttributes(*this, [&object](const char* name, const std::string& value) { object.addString(name, value); });
}

// An unknown or empty name, or one that cannot be folded, gives platform 0. That lifts the
// platform condition and is not reported as an error.
void platformFromName(Requirement& requirement, const std::string& name)
{
    std::string lower = name;
    try {
        ZEL::GP::toLower(lower);
    } catch (const std::exception&) {
        lower.clear();
    }
    if (lower == "win" || lower == "pc")
        requirement.platform = 1;
    else if (lower == "mac")
        requirement.platform = 2;
    else if (lower == "linux")
        requirement.platform = 3;
    else
        requirement.platform = 0;
}

bool isUnrestrictedPlatform(const Requirement& r)
{
    return r.targets == 255 && r.platform == 0 && r.minVersion.isNull() && r.maxVersion.isNull()
        && r.minOsVersionWin.isNull() && r.maxOsVersionWin.isNull() && r.minOsVersionMac.isNull()
        && r.maxOsVersionMac.isNull() && r.minOsVersionLinux.isNull() && r.maxOsVersionLinux.isNull();
}

// Passes platforms 0 and 1 and looks at the Windows range alone. It compares with the version
// copied into the object at construction, and both ends of the range belong to it.
bool matchesOsVersion(const Requirement& r)
{
    if (r.platform != 0 && r.platform != 1)
        return false;
    if (r.runningOsVersion < r.minOsVersionWin)
        return false;
    return r.maxOsVersionWin.isNull() || !(r.runningOsVersion > r.maxOsVersionWin);
}

// One common format bit is enough: targets 66 accepts a request for 2 but not for 4. A zero mask
// on either side matches nothing.
bool matchesPlatform(const Requirement& r, std::uint32_t targets, const VersionNumber& version)
{
    if (!matchesOsVersion(r) || (r.targets & targets) == 0)
        return false;
    if (!r.minVersion.isNull() && version < r.minVersion)
        return false;
    return r.maxVersion.isNull() || !(version > r.maxVersion);
}

// The narrower the condition, the greater the weight: one for each of the eight formats left out
// and one for each bound counted below. Targets 66 with a minimum version weighs 6 + 1 = 7, and an
// unrestricted requirement weighs 0. The platform and the Mac and Linux ranges add nothing.
unsigned platformConditionWeight(const Requirement& r)
{
    unsigned weight = 0;
    for (std::uint32_t bit = 1; bit <= 128; bit <<= 1)
        weight += (r.targets & bit) == 0 ? 1 : 0;
    weight += r.minVersion.isNull() ? 0 : 1;
    weight += r.maxVersion.isNull() ? 0 : 1;
    weight += r.minOsVersionWin.isNull() ? 0 : 1;
    weight += r.maxOsVersionWin.isNull() ? 0 : 1;
    return weight;
}

// A missing element does not match, whereas Requirement::readXml ignores one and keeps its fields.
bool matchesPlatformXml(const VersionNumber& running, const xercesc::DOMNode* element)
{
    return element != nullptr && matchesPlatformAttributes(running, xmlAttributes(element));
}

bool matchesPlatformJson(const VersionNumber& running, const JSON::Object& object)
{
    return matchesPlatformAttributes(running, jsonMembers(object));
}

} // namespace ZEL::PX3
