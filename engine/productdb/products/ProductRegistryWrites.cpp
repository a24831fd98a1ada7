// What a product writes to its registry keys: moved folders and registered content libraries.
#include "productdb/products/Product.h"

#include <engine/SNPID.h>

namespace ZEL::PX3 {

using zel::commons::VersionNumber;

namespace {

// Each create value is its write value plus 4 (11 and 15, 19 and 23, 83 and 87), and the WOW
// values are the system ones plus 64 (19 + 64 = 83).
constexpr std::uint32_t kUserWrite = 11, kUserCreate = 15;
constexpr std::uint32_t kSystemWrite = 19, kSystemCreate = 23;
constexpr std::uint32_t kWowWrite = 83, kWowCreate = 87;

} // namespace

void Product::setInstalledVersion(std::int32_t target, const VersionNumber& version)
{
    // Target 255 shares the entry of target 1. An entry that doesn't exist yet is created here.
    targets[target == 255 ? 1 : target].version = version;
}

ZEL::PA::eError Product::setInstallDir(std::int32_t target, const std::string& folder, bool skipRegistry)
{
    // The folder changes in memory before anything else, so it stays set when the registry is
    // skipped and also when an error is returned below.
    targets[target].folder = withBackslash(folder);
    if (skipRegistry)
        return ZEL::PA::ERROR_NO_ERROR;
    // Only targets 1, 2 and 4 have a registry value; with skipRegistry the other targets are
    // accepted too, since the return comes first.
    const char* name = target == 1 ? "InstallDir" : target == 2 ? "InstallVSTDir"
        : target == 4                                           ? "InstallVST64Dir"
                                                                : nullptr;
    if (!name)
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    if (!writeFolderValue(name, targets[target].folder))
        return ZEL::PA::ERROR_OPERATION_FAILED;
    // Reached only after the folder was written. The result of the call isn't used here.
    if (isType(1) || isType(2) || isType(8))
        getBinaryVersion(target);
    return ZEL::PA::ERROR_NO_ERROR;
}

ZEL::PA::eError Product::setContentDir(const std::string& folder, bool skipRegistry)
{
    contentDir = withBackslash(folder);
    if (skipRegistry)
        return ZEL::PA::ERROR_NO_ERROR;
    // The first SNPID decides the value name; a product without a record or without SNPIDs is
    // compared as 0.
    const std::uint32_t lowest = record && !record->SNPIDs.empty() ? *record->SNPIDs.begin() : 0;
    const char* name = lowest == ZEL::PA::snpidFromText("315") ? "SystemContentDir" : "ContentDir";
    if (!writeFolderValue(name, contentDir))
        return ZEL::PA::ERROR_OPERATION_FAILED;
    return ZEL::PA::ERROR_NO_ERROR;
}

// Opens the user key or the machine keys once and remembers that in a flag. Later calls return at
// once, whatever they pass for create, so the first successful call settles the access mode.
bool Product::openKeysForWriting(bool create, bool user)
{
    if (user) {
        if (userKeyWritable)
            return true;
        if (!ZEL::GP::openMakerRegistryKey(userKey, registryKeyPath, create ? kUserCreate : kUserWrite)) {
            log("Could not open registry key for writing: " + registryKeyPath, 1);
            return false;
        }
        userKeyWritable = true;
        return true;
    }
    if (systemKeysWritable)
        return true;
    if (!ZEL::GP::openMakerRegistryKey(systemKey, registryKeyPath, create ? kSystemCreate : kSystemWrite)) {
        log("Could not open registry key for writing: " + registryKeyPath, 1);
        return false;
    }
    systemKeysWritable = true;
    // Without create, the WOW key is opened for writing only if it is open already, so a product
    // that has no such key doesn't fail for lack of it.
    if (create || systemWowKey.isOpen()) {
        log("WOW process - trying to open WOW key", 7);
        if (!ZEL::GP::openMakerRegistryKey(systemWowKey, registryKeyPath, create ? kWowCreate : kWowWrite)) {
            log("Could not open WOW registry key for writing: " + registryKeyPath, 1);
            return false;
        }
    }
    return true;
}

bool Product::writeFolderValue(const std::string& name, const std::string& value)
{
    // A product of the user's hive that the scan found there alone has no machine key to write
    // to: its folders stay where the next scan reads them.
    const bool userOnly = record && record->ScanMode == 1 && !systemKey.isOpen() && !systemWowKey.isOpen() && (userKey.isOpen() || userKeyWritable);
    // The user-only test has to be made before this call, because opening the machine key for
    // writing would change its outcome.
    if (!userOnly)
        return openKeysForWriting(false, false) && writeStringValue(name, value);
    if (!openKeysForWriting(false, true))
        return false;
    if (!userKey.setString(name, value)) {
        log("Could not write value to user registry " + registryKeyPath, 1);
        return false;
    }
    return true;
}

// Expects keys opened by openKeysForWriting. The system key is written first and the WOW key gets
// the same value if it is open; if that second write fails, the first one stays.
bool Product::writeStringValue(const std::string& name, const std::string& value)
{
    if (!systemKey.setString(name, value)) {
        log("Could not write value to system registry " + registryKeyPath, 1);
        return false;
    }
    if (systemWowKey.isOpen() && !systemWowKey.setString(name, value)) {
        log("Could not write value to wow registry " + registryKeyPath, 1);
        return false;
    }
    return true;
}

ZEL::PA::eError Product::registerContentLibrary(const std::string& folder, const VersionNumber& version)
{
    if (!isType(4)) {
        log("Product is of wrong type", 1);
        return ZEL::PA::ERROR_INVALID_REQUEST;
    }
    // The key is opened with create access, as a library being registered may not have one yet.
    // This step and the two content values alone decide between success and failure.
    if (!ZEL::GP::openMakerRegistryKey(systemKey, registryKeyPath, kSystemCreate) || !systemKey.setString("ContentDir", withBackslash(folder)) || !systemKey.setString("ContentVersion", version.toString(3)))
        return ZEL::PA::ERROR_OPERATION_FAILED;
    // The handle is now writable, so later folder writes reuse it and don't open it again.
    systemKeysWritable = true;
    for (const auto& [name, value] : record->ProductSpecific) {
        if (value.type() == ProductSpecificValue::Number)
            systemKey.setDword(name, static_cast<std::uint32_t>(value.number()));
        else
            systemKey.setString(name, value.text());
    }
    // The order matters: the scan runs after the values are written and the state is evaluated
    // after the scan, so that both work from what the registry now holds.
    scanInstallationInfo(systemKey);
    evaluateInstallationState();
    return ZEL::PA::ERROR_NO_ERROR;
}

} // namespace ZEL::PX3
