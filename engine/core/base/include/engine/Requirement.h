#pragma once

#include "engine/JSON.h"

#include <commons/VersionNumber.h>

#include <xercesc/dom/DOM.hpp>

#include <cstdint>
#include <string>

namespace ZEL::PX3 {

using zel::commons::VersionNumber;

// The running system's version for platform tests: major and minor of the Windows version, taken
// once per process (the first caller takes it, thread-safe).
const VersionNumber& runningOsVersion();

// A condition: for which plug-in formats (bits, 255 = all), product versions, platform (0 any,
// 1 Windows, 2 Mac, 3 Linux) and operating-system versions something holds. A null bound is open;
// bounds are inclusive. Every setter keeps lower <= upper: the bound set last wins, and a null upper
// bound never moves the lower one. A version text holding a byte 0 or above 127 is the null version.
class Requirement {
public:
    explicit Requirement(std::uint32_t targets = 255, const VersionNumber& minVersion = {},
        const VersionNumber& maxVersion = {}, std::int32_t platform = 0,
        const VersionNumber& minOsVersionWin = {}, const VersionNumber& maxOsVersionWin = {},
        const VersionNumber& minOsVersionMac = {}, const VersionNumber& maxOsVersionMac = {},
        const VersionNumber& minOsVersionLinux = {}, const VersionNumber& maxOsVersionLinux = {});

    void setMinVersion(const std::string& text);
    void setMaxVersion(const std::string& text);
    void setMinOsVersionWin(const std::string& text);
    void setMaxOsVersionWin(const std::string& text);
    void setMinOsVersionMac(const std::string& text);
    void setMaxOsVersionMac(const std::string& text);
    void setMinOsVersionLinux(const std::string& text);
    void setMaxOsVersionLinux(const std::string& text);
    // Platform 0 sets the bound of all three systems, 1 Windows, 2 Mac, 3 Linux, others none.
    void setMinOsVersion(const std::string& text, std::int32_t platform);
    void setMaxOsVersion(const std::string& text, std::int32_t platform);

    // Attributes "target", "minVersion", "maxVersion", "platform", "minOSVersionWin" ...
    // "maxOSVersionLinux", then "os_max" and "os_min" for the platform read before.
    void readXml(const xercesc::DOMNode* element);
    // Text members "platform" (cut at its last "_"), "os_max", "os_min".
    void readPlatformJson(const JSON::Object& object);
    // Only what differs from the defaults. A target mask of several formats is written as their
    // names joined by blanks, which readXml reads back to the same mask.
    void writeXml(xercesc::DOMElement* element) const;
    void writeJson(JSON::Object& object) const;

    std::uint32_t targets;
    VersionNumber minVersion;
    VersionNumber maxVersion;
    std::int32_t platform;
    VersionNumber minOsVersionWin;
    VersionNumber maxOsVersionWin;
    VersionNumber minOsVersionMac;
    VersionNumber maxOsVersionMac;
    VersionNumber minOsVersionLinux;
    VersionNumber maxOsVersionLinux;
    VersionNumber runningOsVersion;
};

// The version of a bound's text (see Requirement).
VersionNumber requirementVersion(const std::string& text);

// "win" and "pc" 1, "mac" 2, "linux" 3 (any letter case), anything else 0.
void platformFromName(Requirement& requirement, const std::string& name);
bool isUnrestrictedPlatform(const Requirement& requirement);
// Platform 0 or 1, the running version within the Windows range, a format in common, the version
// within the product range (a set minimum fails the null version).
bool matchesPlatform(const Requirement& requirement, std::uint32_t targets, const VersionNumber& version);
bool matchesOsVersion(const Requirement& requirement);
// Clear format bits plus set bounds among the product range and the Windows range (0 to 12): the
// more specific a condition, the higher.
unsigned platformConditionWeight(const Requirement& requirement);

// Whether an element's (or an object's text members') "platform", "minOSVersion", "maxOSVersion",
// "minOSVersionWin" and "maxOSVersionWin" admit the running version. Only "PC" and "All" (exact
// case) admit a platform.
bool matchesPlatformXml(const VersionNumber& running, const xercesc::DOMNode* element);
bool matchesPlatformJson(const VersionNumber& running, const JSON::Object& object);

} // namespace ZEL::PX3
